// SPDX-License-Identifier: MIT
/*
 * The NEON words: the operations the lanes' algorithm (lanes.h and the
 * files beside it) is written in, spelled in AArch64's Advanced SIMD on
 * eight 64-bit lanes held as four 128-bit vectors (lanes 2i and 2i + 1 in
 * v[i]), with a mask of all-ones or all-zeros lanes in four more.  Each word
 * is the instruction of its quarter four times, or a short fixed sequence,
 * and means what the word of the same name means in words_avx512.h:
 *   - a floating-point word is the scalar IEEE operation in every lane:
 *     AArch64's vector FADD, FSUB, FMUL, FDIV and FMLA round as its scalar
 *     ones do, by FPCR's mode, and flush as they do under FPCR.FZ, so each
 *     lane gives the scalar instruction's bits and flags.  The division by
 *     3 runs on the multiply-add unit, by (A) and (B) of third.h; (C)
 *     needs a multiply with a rounding of its own, which AArch64 does not
 *     have.  The library is built without contraction, and each FMLA here
 *     is written out: no other operation is fused;
 *   - a masked word computes every lane and blends, so the lanes outside
 *     the mask compute too: the algorithm gives them values whose
 *     operations raise nothing (lanes.h), except where a word says it
 *     replaces their operands first (mask_mul);
 *   - there are no masked loads and stores: a masked load or store of a
 *     full mask is the plain one, and of any other mask goes lane by lane,
 *     so that nothing outside the mask is read or written;
 *   - a comparison raises what the scalar comparison it mirrors raises.
 *     GCC makes the scalar code's ordered comparisons (>=, >, <=, <: in
 *     iteration.h, chunks.h, roots.cpp) FCMPE, which raises invalid for
 *     a quiet NaN as well as a signalling one, and so are FCMGE and FCMGT,
 *     which those words are there.  Clang may make them the quiet FCMP
 *     (invalid only for a signalling NaN), and there those words compare
 *     quietly, which raises no more than either: the NaN lanes, found by
 *     the quiet FCMEQ of each operand with itself, are cleared to +0
 *     before FCMGE or FCMGT and false after (a compiler that honours
 *     -ftrapping-math keeps those steps: clang 14, which otherwise makes
 *     x == x FCMGE and FCMLT against zero, with the option that
 *     cmake/strict_fp.cmake adds for it).  Equality is FCMEQ, quiet like
 *     the FCMP of the scalar ==, with either compiler.  Choices, sign
 *     changes and FABS act on the bits and raise nothing.
 * AVX-512's compress, expand, byte stores and mask bits have no
 * single NEON instruction: the mask's bits are a fixed sequence of ANDs
 * and a pairwise add, the others go lane by lane (words_quarters.h, with
 * the masked loads and stores and the other words the sets of four
 * quarters spell alike).
 *
 * NEON is part of every AArch64 processor, so TAVO_NEON is defined wherever
 * the compiler targets AArch64.  A file includes one set of words.
 */
#ifndef TAVO_WORDS_NEON_H
#define TAVO_WORDS_NEON_H

#include "iteration.h"
#include "third.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__aarch64__) && defined(__ARM_NEON) &&                             \
    (defined(__GNUC__) || defined(__clang__))
#include <arm_neon.h>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

#define TAVO_NEON 1
/* The baseline instruction set: no target attribute.  The words and the
 * pass loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_LANES
#define TAVO_LANES_INLINE inline __attribute__((always_inline))
/* The loops over the vectors of a group are unrolled, n at a time, so that
 * each vector has registers of its own. */
#define TAVO_LANES_PRAGMA(text) _Pragma(#text)
#define TAVO_LANES_UNROLL(n) TAVO_LANES_PRAGMA(GCC unroll n)

#include "words_quarters.h"

namespace tavo
{

struct NeonWords : Quarter_words<NeonWords> {
	struct D {
		float64x2_t v[4]; /* eight doubles */
	};
	struct I {
		int64x2_t v[4]; /* eight 64-bit integers */
	};
	/* A lane all ones (held) or all zeros. */
	struct M {
		uint64x2_t v[4];

		template <class F> static TAVO_LANES_INLINE M each(F f)
		{
			return {{f(0), f(1), f(2), f(3)}};
		}
		friend TAVO_LANES_INLINE M operator&(M a, M b)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vandq_u64(a.v[i], b.v[i]);
			});
		}
		friend TAVO_LANES_INLINE M operator|(M a, M b)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vorrq_u64(a.v[i], b.v[i]);
			});
		}
		friend TAVO_LANES_INLINE M operator^(M a, M b)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return veorq_u64(a.v[i], b.v[i]);
			});
		}
		friend TAVO_LANES_INLINE M operator~(M a)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vreinterpretq_u64_u32(
				    vmvnq_u32(vreinterpretq_u32_u64(a.v[i])));
			});
		}
	};
	static constexpr int lanes = 8;
	/* Every AArch64 processor has NEON: the kernel runs wherever it is
	 * built. */
	static bool runs_here()
	{
		return true;
	}
	/* (A) holds from the least normal number on, and (B) from 2^-966,
	 * which the kernel test of divisions checks for its blind rows. */
	static constexpr double thirds_from =
	    std::numeric_limits<double>::min();
	/* Vectors side by side: in the full passes 2, eight 128-bit
	 * vectors, whose eight divides a round keep the divider busy through
	 * a pass's latency (a double divide takes it for 7 to 15 cycles on
	 * Neoverse N1, the pass's chain about 35) and leave registers for the
	 * masks and constants; in the blind passes 4, sixteen, for their
	 * three dependent operations on two pipes. */
	static constexpr std::size_t vectors = 2, blind_vectors = 4;

	static TAVO_LANES_INLINE uint64x2_t bu(float64x2_t a)
	{
		return vreinterpretq_u64_f64(a);
	}
	static TAVO_LANES_INLINE float64x2_t bd(uint64x2_t a)
	{
		return vreinterpretq_f64_u64(a);
	}
	static TAVO_LANES_INLINE uint64x2_t iu(int64x2_t a)
	{
		return vreinterpretq_u64_s64(a);
	}
	static TAVO_LANES_INLINE int64x2_t ui(uint64x2_t a)
	{
		return vreinterpretq_s64_u64(a);
	}

	/* Lane l of a word, for the lane-by-lane loads and stores; l is a
	 * constant once the loops over the lanes are unrolled. */
	template <int l>
	static TAVO_LANES_INLINE void load_lane(D &r, const double *p)
	{
		r.v[l / 2] = vld1q_lane_f64(p + l, r.v[l / 2], l % 2);
	}
	template <int l>
	static TAVO_LANES_INLINE void store_lane(double *p, const D &v)
	{
		vst1q_lane_f64(p + l, v.v[l / 2], l % 2);
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	/* a block of arguments, or a packed list's roots */
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vld1q_f64(p + 2 * i);
		});
	}
	/* the roots of a block, or arguments packed into a list */
	static TAVO_LANES_INLINE void storeu(double *p, D v)
	{
		for (int i = 0; i < 4; ++i)
			vst1q_f64(p + 2 * i, v.v[i]);
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	/* a constant in every lane */
	static TAVO_LANES_INLINE D set(double a)
	{
		const float64x2_t v = vdupq_n_f64(a);
		return {{v, v, v, v}};
	}
	/* g - x/(g*g), g - a/g, and an unmasked pass's g - delta: FSUB */
	static TAVO_LANES_INLINE D sub(D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vsubq_f64(a.v[i], b.v[i]);
		});
	}
	/* g*g, x times the first guess's factor, g*2^-52, (g - a/g)*0.5:
	 * FMUL */
	static TAVO_LANES_INLINE D mul(D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vmulq_f64(a.v[i], b.v[i]);
		});
	}
	/* x/(g*g) or a/g, the quotient of a pass: FDIV */
	static TAVO_LANES_INLINE D div(D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vdivq_f64(a.v[i], b.v[i]);
		});
	}
	/* |a| by clearing the sign bit: FABS, the instruction the scalar
	 * __builtin_fabs is, which raises nothing, not even for a NaN. */
	/* |a| and the stop test's |delta| */
	static TAVO_LANES_INLINE D abs(D a)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vabsq_f64(a.v[i]);
		});
	}
	/* a - b in the lanes of m, a elsewhere, for a nonzero a: a - (b & m),
	 * since a - (+0) is a, exactly and with no flag, in every mode (and
	 * under FPCR.FZ, a being normal), with no blend. */
	/* g - delta of a pass, in the lanes still going (g > 0) */
	static TAVO_LANES_INLINE D sub_where(M m, D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vsubq_f64(a.v[i],
			                 bd(vandq_u64(bu(b.v[i]), m.v[i])));
		});
	}

	/* d / 3 as the divide rounds it, by (A) of third.h: FMUL, then two
	 * FMLA, each rounded once in the caller's mode; every pass's d is 0
	 * or normal below 2^1021 (the estimate, or a first pass's quotient
	 * from a guess below the root, under 2^535, bounds it). */
	static TAVO_LANES_INLINE float64x2_t third_quarter(float64x2_t d)
	{
		const float64x2_t c = vdupq_n_f64(third::round_up_third);
		float64x2_t q0 = vmulq_f64(d, c);
		/* r = fma(-3, q0, d), q = fma(r, c, q0) */
		float64x2_t r = vfmaq_f64(d, vdupq_n_f64(-3.0), q0);
		return vfmaq_f64(q0, r, c);
	}
	static TAVO_LANES_INLINE D third(D d)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return third_quarter(d.v[i]);
		});
	}
	/* A blind pass's positive d / 3 by (B): one FMUL by the low word of
	 * the direction (rounding downward or toward zero, else), one FMLA,
	 * d*hi + that; d lies in [2^-966, 2^1024), as (B) needs. */
	static TAVO_LANES_INLINE D third_positive(D d, bool rounding_down)
	{
		const float64x2_t hi = vdupq_n_f64(third::hi);
		const float64x2_t lo =
		    vdupq_n_f64(rounding_down ? third::lo_down : third::lo_up);
		return deach([&](int i) __attribute__((always_inline)) {
			return vfmaq_f64(vmulq_f64(d.v[i], lo), d.v[i], hi);
		});
	}
	/* Rounding to nearest, any pass's d / 3 by (B) with the low word of
	 * that direction, two operations (FMUL, FMLA): to nearest (B) holds
	 * for either sign, each operation's rounding mirroring with d's
	 * (third.h). */
	static constexpr bool has_third_nearest = true;
	static TAVO_LANES_INLINE D third_nearest(D d)
	{
		const float64x2_t hi = vdupq_n_f64(third::hi);
		const float64x2_t lo = vdupq_n_f64(third::lo_up);
		return deach([&](int i) __attribute__((always_inline)) {
			return vfmaq_f64(vmulq_f64(d.v[i], lo), d.v[i], hi);
		});
	}

	/* Choices, bit for bit, no arithmetic (BSL, AND): the lanes of m from
	 * b (else a); from a (else src); from a (else 0). */
	/* the first guess's factor, and 1 in the lanes that hold no element */
	static TAVO_LANES_INLINE D blend(M m, D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vbslq_f64(m.v[i], b.v[i], a.v[i]);
		});
	}
	/* +0 for zeros and negatives, the argument back for the others */
	static TAVO_LANES_INLINE D maskz_mov(M m, D a)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return bd(vandq_u64(m.v[i], bu(a.v[i])));
		});
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	/* the root takes the argument's sign, as the negation gives it */
	static TAVO_LANES_INLINE D or_sign(D g, D v)
	{
		const uint64x2_t sign = vdupq_n_u64(0x8000000000000000u);
		return deach([&](int i) __attribute__((always_inline)) {
			return bd(
			    vorrq_u64(bu(g.v[i]), vandq_u64(bu(v.v[i]), sign)));
		});
	}

	/* Comparisons, a lane all ones where true (false for a NaN); the
	 * masked ones false outside m.  The ordered ones as the compiler
	 * makes the scalar code's (see above): with GCC the instruction
	 * itself, signalling; otherwise quiet, the NaN lanes cleared first. */
	template <class F>
	static TAVO_LANES_INLINE M ordered(D a, D b, F compare)
	{
		return M::each([&](int i) __attribute__((always_inline)) {
#if defined(__GNUC__) && !defined(__clang__)
			return compare(a.v[i], b.v[i]);
#else
			uint64x2_t number =
			    vandq_u64(vceqq_f64(a.v[i], a.v[i]),
			              vceqq_f64(b.v[i], b.v[i]));
			return vandq_u64(
			    number, compare(bd(vandq_u64(bu(a.v[i]), number)),
			                    bd(vandq_u64(bu(b.v[i]), number))));
#endif
		});
	}
	/* x >= bound: the range tests (FCMGE) */
	static TAVO_LANES_INLINE M ge(D a, D b)
	{
		return ordered(
		    a, b,
		    [](float64x2_t x, float64x2_t y) __attribute__((
		        always_inline)) { return vcgeq_f64(x, y); });
	}
	/* x > 1.0, the first guess's choice (FCMGT) */
	static TAVO_LANES_INLINE M gt(D a, D b)
	{
		return ordered(
		    a, b,
		    [](float64x2_t x, float64x2_t y) __attribute__((
		        always_inline)) { return vcgtq_f64(x, y); });
	}
	/* a <= 0, the square root's zeros and negatives, as the scalar
	 * a == 0.0 || a < 0.0 (whose FCMPE raises invalid for a NaN too) */
	/* g*g == 0 (cbrt_is_tiny), g - q == g (no far pass left): FCMEQ */
	static TAVO_LANES_INLINE M mask_eq(M m, D a, D b)
	{
		return m & M::each([&](int i) __attribute__((always_inline)) {
			       return vceqq_f64(a.v[i], b.v[i]);
		       });
	}

	/* The bits of a double and back. */
	/* the bit pattern of a double (bits) */
	static TAVO_LANES_INLINE I as_int(D a)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vreinterpretq_s64_f64(a.v[i]);
		});
	}
	/* the double of a bit pattern (from_bits) */
	static TAVO_LANES_INLINE D as_double(I a)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vreinterpretq_f64_s64(a.v[i]);
		});
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	/* an integer constant in every lane */
	static TAVO_LANES_INLINE I iset(std::int64_t a)
	{
		const int64x2_t v = vdupq_n_s64(a);
		return {{v, v, v, v}};
	}
	/* eight counts or offsets from an aligned buffer */
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vld1q_s64(p + 2 * i);
		});
	}
	/* eight counts of the plan to an aligned buffer */
	static TAVO_LANES_INLINE void istore(std::int64_t *p, I v)
	{
		for (int i = 0; i < 4; ++i)
			vst1q_s64(p + 2 * i, v.v[i]);
	}
	/* Eight bytes, each widened to its lane (UXTL thrice). */
	/* the steps below of eight lanes of a blind group */
	static TAVO_LANES_INLINE I load_u8(const std::uint8_t *p)
	{
		uint16x8_t h = vmovl_u8(vld1_u8(p));
		uint32x4_t lo = vmovl_u16(vget_low_u16(h)),
		           hi = vmovl_u16(vget_high_u16(h));
		return {{ui(vmovl_u32(vget_low_u32(lo))),
		         ui(vmovl_u32(vget_high_u32(lo))),
		         ui(vmovl_u32(vget_low_u32(hi))),
		         ui(vmovl_u32(vget_high_u32(hi)))}};
	}
	/* sums of the fixed-point logarithms and exponents */
	static TAVO_LANES_INLINE I iadd(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vaddq_s64(a.v[i], b.v[i]);
		});
	}
	/* their differences; g - 1 on the bits (below) */
	static TAVO_LANES_INLINE I isub(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vsubq_s64(a.v[i], b.v[i]);
		});
	}
	/* a field of the bits */
	static TAVO_LANES_INLINE I iand(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vandq_s64(a.v[i], b.v[i]);
		});
	}
	/* The low 32 bits of a and of b, multiplied into 64: each lane
	 * narrowed to its low half (XTN), then UMULL. */
	/* v * M of the division by a small constant */
	static TAVO_LANES_INLINE I mul_low32(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return ui(vmull_u32(vmovn_u64(iu(a.v[i])),
			                    vmovn_u64(iu(b.v[i]))));
		});
	}
	/* a field to its place in the bits */
	template <unsigned n> static TAVO_LANES_INLINE I shl(I a)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vshlq_n_s64(a.v[i], n);
		});
	}
	/* the exponent field, the fixed-point logarithm, a quotient's shift:
	 * a logical shift (USHR) */
	template <unsigned n> static TAVO_LANES_INLINE I shr(I a)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return ui(vshrq_n_u64(iu(a.v[i]), n));
		});
	}
	/* the downward halvings' closed form, short of or past the power */
	static TAVO_LANES_INLINE I iblend(M m, I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vbslq_s64(m.v[i], b.v[i], a.v[i]);
		});
	}
	/* the steps to the power of two, 0 from it */
	static TAVO_LANES_INLINE I maskz_imov(M m, I a)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vandq_s64(ui(m.v[i]), a.v[i]);
		});
	}
	/* counts compared: a pass still to make (CMGT) */
	static TAVO_LANES_INLINE M igt(I a, I b)
	{
		return M::each([&](int i) __attribute__((always_inline)) {
			return vcgtq_s64(a.v[i], b.v[i]);
		});
	}
	/* a zero fraction: a power of two (CMEQ) */
	static TAVO_LANES_INLINE M ieq(I a, I b)
	{
		return M::each([&](int i) __attribute__((always_inline)) {
			return vceqq_s64(a.v[i], b.v[i]);
		});
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	/* The bit of each lane, in lane order. */
	static TAVO_LANES_INLINE uint64x2_t lane_bits(int i)
	{
		const uint64x2_t low = {1, 2};
		return vshlq_u64(low, vdupq_n_s64(2 * i));
	}
	/* the lanes of the elements asked, of a job's flags, of all (CMTST) */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		const uint64x2_t v = vdupq_n_u64(b);
		return M::each([&](int i) __attribute__((always_inline)) {
			return vtstq_u64(v, lane_bits(i));
		});
	}
	/* the lanes that hold one of a count of elements (CMHI) */
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		const uint64x2_t v = vdupq_n_u64(n);
		const uint64x2_t index = {0, 1};
		return M::each([&](int i) __attribute__((always_inline)) {
			return vcgtq_u64(
			    v, vaddq_u64(
			           index,
			           vdupq_n_u64(2 * static_cast<unsigned>(i))));
		});
	}
	/* the lanes left to the array code, and the jobs' flags: each lane's
	 * bit kept by an AND, the four ORed, the two halves added (ADDP) */
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		uint64x2_t t =
		    vorrq_u64(vorrq_u64(vandq_u64(m.v[0], lane_bits(0)),
		                        vandq_u64(m.v[1], lane_bits(1))),
		              vorrq_u64(vandq_u64(m.v[2], lane_bits(2)),
		                        vandq_u64(m.v[3], lane_bits(3))));
		return static_cast<unsigned>(vaddvq_u64(t));
	}
	/* a lane still going, to take, to jump */
	static TAVO_LANES_INLINE bool any(M m)
	{
		uint64x2_t t = vorrq_u64(vorrq_u64(m.v[0], m.v[1]),
		                         vorrq_u64(m.v[2], m.v[3]));
		return vmaxvq_u32(vreinterpretq_u32_u64(t)) != 0;
	}

	/* The lanes a mask holds: the sum of the lanes' all-ones words, -1
	 * each, negated. */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		uint64x2_t t = vaddq_u64(vaddq_u64(m.v[0], m.v[1]),
		                         vaddq_u64(m.v[2], m.v[3]));
		return static_cast<int>(-vaddvq_u64(t));
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using neon_words = NeonWords;

} // namespace tavo

#endif /* AArch64 */

#endif /* TAVO_WORDS_NEON_H */
