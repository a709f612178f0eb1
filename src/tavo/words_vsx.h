// SPDX-License-Identifier: MIT
/*
 * The VSX words: the operations the lanes' algorithm (lanes.h and the
 * files beside it) is written in, spelled in POWER8's VSX and vector
 * integer instructions on eight 64-bit lanes held as four 128-bit vectors
 * (lanes 2i and 2i + 1 in v[i], element 0 the one at the lower address as
 * little-endian loads place it), with a mask of all-ones or all-zeros
 * lanes in four more.  Each word is the instruction of its quarter four
 * times, or a short fixed sequence, and means what the word of the same
 * name means in words_emulated.h:
 *   - a floating-point word is the scalar IEEE operation in every lane:
 *     xvsubdp, xvmuldp and xvdivdp round as the scalar fsub, fmul and fdiv
 *     do, by FPSCR's RN field, and set the same exception bits, so each
 *     lane gives the scalar instruction's bits and flags (POWER has no
 *     flush to zero that the library could meet: FPSCR.NI is left to the
 *     implementation and no system sets it).  The division by 3 runs on
 *     the multiply-add unit, by (A) and (B) of third.h, each multiply-add
 *     the fused xvmaddadp; (C) needs a multiply with a rounding of its
 *     own, which VSX does not have.  The library is built without
 *     contraction, and each multiply-add here is written out: no other
 *     operation is fused;
 *   - a masked word computes every lane and chooses (xxsel), so the lanes
 *     outside the mask compute too: the algorithm gives them values whose
 *     operations raise nothing (lanes.h), except where a word says it
 *     replaces their operands first (mask_mul);
 *   - there are no masked loads and stores: a masked load or store of a
 *     full mask is the plain one, and of any other mask goes lane by
 *     lane, so that nothing outside the mask is read or written;
 *   - a comparison raises what the scalar comparison it mirrors raises.
 *     GCC makes every scalar comparison of the iteration and the array
 *     code (>=, >, <=, <, ==) the quiet fcmpu, invalid only for a
 *     signalling NaN, but xvcmpgedp and xvcmpgtdp signal invalid for a
 *     quiet NaN as well.  So an order is taken on operands whose NaN
 *     lanes, found by the quiet xvcmpeqdp of each with itself, are first
 *     cleared to +0, and answered false there.  Equality is xvcmpeqdp,
 *     quiet as fcmpu.  Choices, sign changes and xvabsdp act on the bits
 *     and raise nothing.
 * The 64-bit integer words are POWER8's doubleword instructions (vaddudm,
 * vsubudm, vcmpgtsd, vcmpgtud, vcmpequd, vsld, vsrd) and its word
 * multiply; AVX-512's compress, expand, byte stores and mask bits
 * have no single VSX instruction and go lane by lane (words_quarters.h,
 * with the masked loads and stores and the other words the sets of four
 * quarters spell alike), the mask's bits by ANDs and a sum of the two
 * elements.
 *
 * VSX and those integer instructions are part of every ppc64le processor
 * (POWER8 is the baseline of the ABI), so TAVO_VSX is defined wherever the
 * compiler targets little-endian 64-bit POWER with them, as it does by
 * default.  A file includes one set of words.
 */
#ifndef TAVO_WORDS_VSX_H
#define TAVO_WORDS_VSX_H

#include "iteration.h"
#include "third.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__powerpc64__) && defined(__LITTLE_ENDIAN__) &&                    \
    defined(__VSX__) && defined(__POWER8_VECTOR__) && defined(__GNUC__)
#include <altivec.h>
/* The header's context keywords clash with C++'s bool; the types are
 * spelled __vector below. */
#undef vector
#undef pixel
#undef bool

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

#define TAVO_VSX 1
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

struct VsxWords : Quarter_words<VsxWords> {
	using vd = __vector double;
	using vu = __vector unsigned long long;
	using vi = __vector signed long long;
	using vw = __vector unsigned int;

	struct D {
		vd v[4]; /* eight doubles */
	};
	struct I {
		vi v[4]; /* eight 64-bit integers */
	};
	/* A lane all ones (held) or all zeros. */
	struct M {
		vu v[4];

		template <class F> static TAVO_LANES_INLINE M each(F f)
		{
			return {{f(0), f(1), f(2), f(3)}};
		}
		friend TAVO_LANES_INLINE M operator&(M a, M b)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vec_and(a.v[i], b.v[i]);
			});
		}
		friend TAVO_LANES_INLINE M operator|(M a, M b)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vec_or(a.v[i], b.v[i]);
			});
		}
		friend TAVO_LANES_INLINE M operator^(M a, M b)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vec_xor(a.v[i], b.v[i]);
			});
		}
		friend TAVO_LANES_INLINE M operator~(M a)
		{
			return each([&](int i) __attribute__((always_inline)) {
				return vec_nor(a.v[i], a.v[i]);
			});
		}
	};
	static constexpr int lanes = 8;
	/* Every ppc64le processor has VSX: the kernel runs wherever it is
	 * built. */
	static bool runs_here()
	{
		return true;
	}
	/* (A) holds from the least normal number on, and (B) from 2^-966,
	 * which the kernel test of divisions checks for its blind rows. */
	static constexpr double thirds_from =
	    std::numeric_limits<double>::min();
	/* Vectors side by side, as the NEON words have them: in the full
	 * passes 2, eight 128-bit vectors, whose eight divides a round
	 * overlap a pass's latency on the pipelined divider of POWER9 and
	 * later, with room left in the 64 vector registers for the masks and
	 * constants; in the blind passes 4, sixteen, for their three
	 * dependent operations. */
	static constexpr std::size_t vectors = 2, blind_vectors = 4;

	/* The same bits seen as another type: no instruction. */
	static TAVO_LANES_INLINE vu bu(vd a)
	{
		return (vu)a;
	}
	static TAVO_LANES_INLINE vd bd(vu a)
	{
		return (vd)a;
	}
	static TAVO_LANES_INLINE vu iu(vi a)
	{
		return (vu)a;
	}
	static TAVO_LANES_INLINE vi ui(vu a)
	{
		return (vi)a;
	}

	/* Lane l of a word, for the lane-by-lane loads and stores; l is a
	 * constant once the loops over the lanes are unrolled. */
	template <int l>
	static TAVO_LANES_INLINE void load_lane(D &r, const double *p)
	{
		r.v[l / 2] = vec_insert(p[l], r.v[l / 2], l % 2);
	}
	template <int l>
	static TAVO_LANES_INLINE void store_lane(double *p, const D &v)
	{
		p[l] = vec_extract(v.v[l / 2], l % 2);
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	/* a block of arguments, or a packed list's roots (lxvd2x and a
	 * swap on POWER8, lxv from POWER9: element 0 from p) */
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_xl(0, p + 2 * i);
		});
	}
	/* the roots of a block, or arguments packed into a list */
	static TAVO_LANES_INLINE void storeu(double *p, D v)
	{
		for (int i = 0; i < 4; ++i)
			vec_xst(v.v[i], 0, p + 2 * i);
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	/* a constant in every lane */
	static TAVO_LANES_INLINE D set(double a)
	{
		const vd v = vec_splats(a);
		return {{v, v, v, v}};
	}
	/* g - x/(g*g), g - a/g, and an unmasked pass's g - delta: xvsubdp */
	static TAVO_LANES_INLINE D sub(D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_sub(a.v[i], b.v[i]);
		});
	}
	/* g*g, x times the first guess's factor, g*2^-52, (g - a/g)*0.5:
	 * xvmuldp */
	static TAVO_LANES_INLINE D mul(D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_mul(a.v[i], b.v[i]);
		});
	}
	/* x/(g*g) or a/g, the quotient of a pass: xvdivdp */
	static TAVO_LANES_INLINE D div(D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_div(a.v[i], b.v[i]);
		});
	}
	/* |a| by clearing the sign bit: xvabsdp, as the scalar
	 * __builtin_fabs is fabs, which raises nothing, not even for a NaN. */
	/* |a| and the stop test's |delta| */
	static TAVO_LANES_INLINE D abs(D a)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_abs(a.v[i]);
		});
	}
	/* a - b in the lanes of m, a elsewhere, for a nonzero a: a - (b & m),
	 * since a - (+0) is a, exactly and with no flag, in every mode, with
	 * no choice. */
	/* g - delta of a pass, in the lanes still going (g > 0) */
	static TAVO_LANES_INLINE D sub_where(M m, D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_sub(a.v[i], bd(vec_and(bu(b.v[i]), m.v[i])));
		});
	}

	/* d / 3 as the divide rounds it, by (A) of third.h: xvmuldp, then two
	 * xvmaddadp, each rounded once in the caller's mode; every pass's d
	 * is 0 or normal below 2^1021 (the estimate, or a first pass's
	 * quotient from a guess below the root, under 2^535, bounds it). */
	static TAVO_LANES_INLINE vd third_quarter(vd d)
	{
		const vd c = vec_splats(third::round_up_third);
		vd q0 = vec_mul(d, c);
		/* r = fma(-3, q0, d), exact; q = fma(r, c, q0) */
		vd r = vec_madd(vec_splats(-3.0), q0, d);
		return vec_madd(r, c, q0);
	}
	static TAVO_LANES_INLINE D third(D d)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return third_quarter(d.v[i]);
		});
	}
	/* A blind pass's positive d / 3 by (B): one xvmuldp by the low word
	 * of the direction (rounding downward or toward zero, else), one
	 * xvmaddadp, d*hi + that; d lies in [2^-966, 2^1024), as (B) needs. */
	static TAVO_LANES_INLINE D third_positive(D d, bool rounding_down)
	{
		const vd hi = vec_splats(third::hi);
		const vd lo =
		    vec_splats(rounding_down ? third::lo_down : third::lo_up);
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_madd(d.v[i], hi, vec_mul(d.v[i], lo));
		});
	}
	/* Rounding to nearest, any pass's d / 3 by (B) with the low word of
	 * that direction, two operations (xvmuldp, xvmaddadp): to nearest (B)
	 * holds for either sign, each operation's rounding mirroring with
	 * d's (third.h). */
	static constexpr bool has_third_nearest = true;
	static TAVO_LANES_INLINE D third_nearest(D d)
	{
		const vd hi = vec_splats(third::hi);
		const vd lo = vec_splats(third::lo_up);
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_madd(d.v[i], hi, vec_mul(d.v[i], lo));
		});
	}

	/* Choices, bit for bit, no arithmetic (xxsel, xxland): the lanes of
	 * m from b (else a); from a (else src); from a (else 0). */
	/* the first guess's factor, and 1 in the lanes that hold no element */
	static TAVO_LANES_INLINE D blend(M m, D a, D b)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return vec_sel(a.v[i], b.v[i], m.v[i]);
		});
	}
	/* +0 for zeros and negatives, the argument back for the others */
	static TAVO_LANES_INLINE D maskz_mov(M m, D a)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return bd(vec_and(m.v[i], bu(a.v[i])));
		});
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	/* the root takes the argument's sign, as the negation gives it */
	static TAVO_LANES_INLINE D or_sign(D g, D v)
	{
		const vu sign = vec_splats(0x8000000000000000ull);
		return deach([&](int i) __attribute__((always_inline)) {
			return bd(
			    vec_or(bu(g.v[i]), vec_and(bu(v.v[i]), sign)));
		});
	}

	/* Comparisons, a lane all ones where true (false for a NaN); the
	 * masked ones false outside m.  The ordered ones quiet, as fcmpu
	 * (see above): the NaN lanes cleared to +0 before xvcmpgedp or
	 * xvcmpgtdp and false after (GCC honours -ftrapping-math, the
	 * default, and keeps those steps). */
	template <class F>
	static TAVO_LANES_INLINE M ordered(D a, D b, F compare)
	{
		return M::each([&](int i) __attribute__((always_inline)) {
			vu number = vec_and((vu)vec_cmpeq(a.v[i], a.v[i]),
			                    (vu)vec_cmpeq(b.v[i], b.v[i]));
			return vec_and(
			    number,
			    (vu)compare(bd(vec_and(bu(a.v[i]), number)),
			                bd(vec_and(bu(b.v[i]), number))));
		});
	}
	/* x >= bound: the range tests (xvcmpgedp) */
	static TAVO_LANES_INLINE M ge(D a, D b)
	{
		return ordered(
		    a, b, [](vd x, vd y) __attribute__((always_inline)) {
			    return vec_cmpge(x, y);
		    });
	}
	/* x > 1.0, the first guess's choice (xvcmpgtdp) */
	static TAVO_LANES_INLINE M gt(D a, D b)
	{
		return ordered(
		    a, b, [](vd x, vd y) __attribute__((always_inline)) {
			    return vec_cmpgt(x, y);
		    });
	}
	/* a <= 0, the square root's zeros and negatives, as the scalar
	 * a == 0.0 || a < 0.0 (whose fcmpu raises nothing for a quiet NaN) */
	/* g*g == 0 (cbrt_is_tiny), g - q == g (no far pass left): xvcmpeqdp,
	 * quiet */
	static TAVO_LANES_INLINE M mask_eq(M m, D a, D b)
	{
		return m & M::each([&](int i) __attribute__((always_inline)) {
			       return (vu)vec_cmpeq(a.v[i], b.v[i]);
		       });
	}

	/* The bits of a double and back. */
	/* the bit pattern of a double (bits) */
	static TAVO_LANES_INLINE I as_int(D a)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return (vi)a.v[i];
		});
	}
	/* the double of a bit pattern (from_bits) */
	static TAVO_LANES_INLINE D as_double(I a)
	{
		return deach([&](int i) __attribute__((always_inline)) {
			return (vd)a.v[i];
		});
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	/* an integer constant in every lane */
	static TAVO_LANES_INLINE I iset(std::int64_t a)
	{
		const vi v = vec_splats(static_cast<long long>(a));
		return {{v, v, v, v}};
	}
	/* eight counts or offsets from an aligned buffer (copied, as
	 * std::int64_t is long and the vector's element long long) */
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			vi v;
			__builtin_memcpy(&v, p + 2 * i, sizeof v);
			return v;
		});
	}
	/* eight counts of the plan to an aligned buffer */
	static TAVO_LANES_INLINE void istore(std::int64_t *p, I v)
	{
		for (int i = 0; i < 4; ++i)
			__builtin_memcpy(p + 2 * i, &v.v[i], sizeof v.v[i]);
	}
	/* Eight bytes, each widened to its lane. */
	/* the steps below of eight lanes of a blind group */
	static TAVO_LANES_INLINE I load_u8(const std::uint8_t *p)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vi{p[2 * i], p[2 * i + 1]};
		});
	}
	/* sums of the fixed-point logarithms and exponents (vaddudm) */
	static TAVO_LANES_INLINE I iadd(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vec_add(a.v[i], b.v[i]);
		});
	}
	/* their differences; g - 1 on the bits (vsubudm) */
	static TAVO_LANES_INLINE I isub(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vec_sub(a.v[i], b.v[i]);
		});
	}
	/* a field of the bits */
	static TAVO_LANES_INLINE I iand(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vec_and(a.v[i], b.v[i]);
		});
	}
	/* The low 32 bits of a and of b, multiplied into 64.  In the words'
	 * element order (little-endian) the low half of doubleword k is word
	 * 2k, an even element, and vec_mule multiplies the even elements
	 * into doublewords in that order (vmulouw on little-endian, the
	 * instruction's own numbering being big-endian's). */
	/* v * M of the division by a small constant */
	static TAVO_LANES_INLINE I mul_low32(I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return ui(vec_mule((vw)a.v[i], (vw)b.v[i]));
		});
	}
	/* a field to its place in the bits (vsld) */
	template <unsigned n> static TAVO_LANES_INLINE I shl(I a)
	{
		static_assert(n < 64);
		const vu count = vec_splats(static_cast<unsigned long long>(n));
		return ieach([&](int i) __attribute__((always_inline)) {
			return vec_sl(a.v[i], count);
		});
	}
	/* the exponent field, the fixed-point logarithm, a quotient's shift:
	 * a logical shift (vsrd) */
	template <unsigned n> static TAVO_LANES_INLINE I shr(I a)
	{
		static_assert(n < 64);
		const vu count = vec_splats(static_cast<unsigned long long>(n));
		return ieach([&](int i) __attribute__((always_inline)) {
			return ui(vec_sr(iu(a.v[i]), count));
		});
	}
	/* the downward halvings' closed form, short of or past the power */
	static TAVO_LANES_INLINE I iblend(M m, I a, I b)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return vec_sel(a.v[i], b.v[i], m.v[i]);
		});
	}
	/* the steps to the power of two, 0 from it */
	static TAVO_LANES_INLINE I maskz_imov(M m, I a)
	{
		return ieach([&](int i) __attribute__((always_inline)) {
			return ui(vec_and(m.v[i], iu(a.v[i])));
		});
	}
	/* counts compared: a pass still to make (vcmpgtsd) */
	static TAVO_LANES_INLINE M igt(I a, I b)
	{
		return M::each([&](int i) __attribute__((always_inline)) {
			return (vu)vec_cmpgt(a.v[i], b.v[i]);
		});
	}
	/* a zero fraction: a power of two (vcmpequd) */
	static TAVO_LANES_INLINE M ieq(I a, I b)
	{
		return M::each([&](int i) __attribute__((always_inline)) {
			return (vu)vec_cmpeq(a.v[i], b.v[i]);
		});
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	/* The bit of each lane, in lane order. */
	static TAVO_LANES_INLINE vu lane_bits(int i)
	{
		return vu{1ull << 2 * i, 2ull << 2 * i};
	}
	/* the lanes of the elements asked, of a job's flags, of all: each
	 * lane's bit, kept by an AND, equal to itself (vcmpequd) */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		const vu v = vec_splats(static_cast<unsigned long long>(b));
		return M::each([&](int i) __attribute__((always_inline)) {
			return (vu)vec_cmpeq(vec_and(v, lane_bits(i)),
			                     lane_bits(i));
		});
	}
	/* the lanes that hold one of a count of elements (vcmpgtud) */
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		const vu v = vec_splats(static_cast<unsigned long long>(n));
		return M::each([&](int i) __attribute__((always_inline)) {
			const unsigned long long l =
			    2 * static_cast<unsigned>(i);
			return (vu)vec_cmpgt(v, vu{l, l + 1});
		});
	}
	/* the lanes left to the array code, and the jobs' flags: each lane's
	 * bit kept by an AND, the four ORed, the two elements added */
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		vu t = vec_or(vec_or(vec_and(m.v[0], lane_bits(0)),
		                     vec_and(m.v[1], lane_bits(1))),
		              vec_or(vec_and(m.v[2], lane_bits(2)),
		                     vec_and(m.v[3], lane_bits(3))));
		return static_cast<unsigned>(vec_extract(t, 0) +
		                             vec_extract(t, 1));
	}
	/* a lane still going, to take, to jump (vcmpequd.) */
	static TAVO_LANES_INLINE bool any(M m)
	{
		vu t = vec_or(vec_or(m.v[0], m.v[1]), vec_or(m.v[2], m.v[3]));
		return vec_any_ne(t, vec_splats(0ull));
	}

	/* The lanes a mask holds: the sum of the lanes' all-ones words, -1
	 * each, negated. */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		vu t =
		    vec_add(vec_add(m.v[0], m.v[1]), vec_add(m.v[2], m.v[3]));
		return static_cast<int>(
		    -(vec_extract(t, 0) + vec_extract(t, 1)));
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using vsx_words = VsxWords;

} // namespace tavo

#endif /* little-endian 64-bit POWER with VSX */

#endif /* TAVO_WORDS_VSX_H */
