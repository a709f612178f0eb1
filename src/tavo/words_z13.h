// SPDX-License-Identifier: MIT
/*
 * The z13 words: the operations the lanes' algorithm (lanes.h and the
 * files beside it) is written in, spelled in the vector facility of
 * z/Architecture (z13 on) on eight 64-bit lanes held as four 128-bit
 * vectors (lanes 2i and 2i + 1 in v[i], element 0 the one at the lower
 * address, as the big-endian loads place it: the lanes' order is the
 * memory's), with a mask of all-ones or all-zeros lanes in four more.  Each
 * word is the instruction of its quarter four times, or a short fixed
 * sequence, and means what the word of the same name means in
 * words_emulated.h:
 *   - a floating-point word is the scalar IEEE operation in every lane:
 *     vfsdb, vfmdb and vfddb round as the scalar sdbr, mdbr and ddbr do,
 *     by the BFP rounding mode of the one floating-point control register
 *     (FPC) both use, and set the same flags in it, so each lane gives the
 *     scalar instruction's bits and flags.  z/Architecture has no
 *     flush-to-zero or denormals-are-zero control for binary floating
 *     point, scalar or vector: subnormal operands and results are always
 *     gradual, and nothing here could meet such a mode.  The division by
 *     3 runs on the multiply-add unit, by (A) and (B) of third.h, each
 *     multiply-add the fused vfmadb, rounded once; (C) needs a multiply
 *     with a rounding of its own, which the z13 does not have.  The
 *     library is built without contraction, and each multiply-add here is
 *     written out: no other operation is fused;
 *   - a masked word computes every lane and chooses (vsel), so the lanes
 *     outside the mask compute too: the algorithm gives them values whose
 *     operations raise nothing (lanes.h), except where a word says it
 *     replaces their operands first (mask_mul);
 *   - there are no masked loads and stores: a masked load or store of a
 *     full mask is the plain one, and of any other mask goes lane by
 *     lane, so that nothing outside the mask is read or written;
 *   - a comparison raises no more than the scalar comparison it mirrors.
 *     GCC makes the scalar code's ordered comparisons (>=, >, <=, <: in
 *     iteration.h, arrays.cpp, roots.cpp) the signalling kdbr, invalid for
 *     a quiet NaN too, and its == the quiet cdbr.  The z13's vfchdb,
 *     vfchedb and vfcedb are all quiet (invalid only for a signalling
 *     NaN; the signalling vector forms came with the z14), so an order is
 *     the instruction itself, false for a NaN, and raises at most what
 *     kdbr does; equality raises what cdbr does.  (GCC's vector `>=` on
 *     doubles would keep the signalling semantics by going lane by lane
 *     through wfkdb, so the words name the instructions.)  Choices, sign
 *     changes and |a| act on the bits and raise nothing.
 * The 64-bit integer words are the doubleword instructions (vag, vsg,
 * vchg, vchlg, vceqg, veslg, vesrlg) and the word multiply vmlof;
 * AVX-512's compress, expand, byte stores and mask bits have no
 * single z13 instruction and go lane by lane (words_quarters.h, with the
 * masked loads and stores and the other words the sets of four quarters
 * spell alike), the mask's bits by ANDs and a sum of the two elements.
 *
 * Debian's s390x baseline (z196) has no vector facility, so everything
 * here is compiled for the z13 by the target attribute, not for the whole
 * file: the inline functions of the library's other headers that a kernel
 * file also compiles (iteration.h, plan.h) stay baseline code, so no copy
 * with vector instructions can be the one the linker keeps for the rest of
 * the library.  The words are GCC's vector extensions and the s390
 * built-in functions that <vecintrin.h> names (vec_sel is
 * __builtin_s390_vec_sel), which the attribute enables; the header itself
 * would need -mzvector (its `vector` keywords) on the command line of
 * every build that compiles the kernel.  On s390x the inlining rules are
 * strict both ways: a function of other target options is not inlined
 * into these, nor these into it, so every lambda here carries the
 * attribute too (TAVO_Z13_LAMBDA, and the lanes' own, TAVO_LANES_LAMBDA),
 * and the baseline helpers the lanes call (std::min, lane_going,
 * keep_estimates, the rounding probes) stay calls, outside the passes'
 * loops.  No function here takes or returns a
 * vector across a call, so the vector ABI of the z13 and the baseline's
 * never meet.  The kernel runs the words only where the processor has
 * the vector facility and the system lets programs use it (runs_here
 * below).  A file includes one set of words.
 */
#ifndef TAVO_WORDS_Z13_H
#define TAVO_WORDS_Z13_H

#include "iteration.h"
#include "third.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__s390x__) && defined(__GNUC__) && !defined(__clang__)

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

#define TAVO_Z13 __attribute__((target("arch=z13")))
/* The lanes' functions are compiled for the z13; the words and the pass
 * loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_LANES TAVO_Z13
#define TAVO_LANES_INLINE                                                      \
	inline __attribute__((target("arch=z13"), always_inline))
#define TAVO_Z13_LAMBDA __attribute__((target("arch=z13"), always_inline))
#define TAVO_LANES_LAMBDA TAVO_Z13_LAMBDA
/* The loops over the vectors of a group are unrolled, n at a time, so that
 * each vector has registers of its own. */
#define TAVO_LANES_PRAGMA(text) _Pragma(#text)
#define TAVO_LANES_UNROLL(n) TAVO_LANES_PRAGMA(GCC unroll n)

#include "words_quarters.h"

namespace tavo
{

namespace z13
{
using vd = double __attribute__((vector_size(16)));
using vu = unsigned long long __attribute__((vector_size(16)));
using vi = long long __attribute__((vector_size(16)));
using vw = unsigned int __attribute__((vector_size(16)));
} // namespace z13

struct Z13Words : Quarter_words<Z13Words> {
	using vd = z13::vd;
	using vu = z13::vu;
	using vi = z13::vi;
	using vw = z13::vw;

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
			return each([&](int i) TAVO_Z13_LAMBDA {
				return a.v[i] & b.v[i];
			});
		}
		friend TAVO_LANES_INLINE M operator|(M a, M b)
		{
			return each([&](int i) TAVO_Z13_LAMBDA {
				return a.v[i] | b.v[i];
			});
		}
		friend TAVO_LANES_INLINE M operator^(M a, M b)
		{
			return each([&](int i) TAVO_Z13_LAMBDA {
				return a.v[i] ^ b.v[i];
			});
		}
		friend TAVO_LANES_INLINE M operator~(M a)
		{
			return each([&](int i)
			                TAVO_Z13_LAMBDA { return ~a.v[i]; });
		}
	};
	static constexpr int lanes = 8;
	/*
	 * The kernel of these words runs where the processor has the vector
	 * facility (facility bit 129) and the system lets programs use it,
	 * asked of the processor itself: stfle, a problem-state instruction
	 * of every processor the baseline runs on, stores the facility list,
	 * three doublewords of it here (r0 holds their count less one; bits
	 * the processor does not report stay 0).  No call and no state, which
	 * asking the system (getauxval's HWCAP_S390_VXRS) would take.  Its
	 * answer is the system's wherever the system can run vector
	 * instructions at all: Linux, from 3.18, enables the vector registers
	 * for programs (CR0's vector enablement bit) and saves them with
	 * every context whenever the list it reads with this same instruction
	 * has bit 129, and a hypervisor that withholds the facility from its
	 * guest (z/VM, KVM's CPU models) clears the bit in the list its
	 * guest's stfle returns.  What it cannot see is a system that has the
	 * facility and declines it: a kernel booted with `novx`, or one older
	 * than 3.18, leaves the bit set and the registers disabled, and the
	 * first vector instruction then traps.
	 */
	static bool runs_here()
	{
		std::uint64_t list[3] = {0, 0, 0};
		__asm__ volatile("lghi %%r0,%[count]\n\t"
		                 "stfle %[list]"
		                 : [list] "+Q"(list)
		                 : [count] "K"(3 - 1)
		                 : "r0", "cc");
		return (list[2] >> (63 - (129 - 128)) & 1) != 0;
	}
	/* (A) holds from the least normal number on, and (B) from 2^-966,
	 * which the kernel test of divisions checks for its blind rows. */
	static constexpr double thirds_from =
	    std::numeric_limits<double>::min();
	/* Vectors side by side, as the NEON words have them with as many
	 * registers (32): in the full passes 2, eight 128-bit vectors, whose
	 * eight divides a round overlap a pass's latency, with registers left
	 * for the masks and constants; in the blind passes 4, sixteen, for
	 * their three dependent operations. */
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

	/* Lane l of a word, for the lane-by-lane loads and stores (vleg,
	 * vsteg); l is a constant once the loops over the lanes are
	 * unrolled. */
	template <int l>
	static TAVO_LANES_INLINE void load_lane(D &r, const double *p)
	{
		r.v[l / 2][l % 2] = p[l];
	}
	template <int l>
	static TAVO_LANES_INLINE void store_lane(double *p, const D &v)
	{
		p[l] = v.v[l / 2][l % 2];
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	/* a block of arguments, or a packed list's roots (vl, which takes
	 * any alignment; copied, as a double is aligned on 8 bytes only) */
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA {
			vd v;
			__builtin_memcpy(&v, p + 2 * i, sizeof v);
			return v;
		});
	}
	/* the roots of a block, or arguments packed into a list (vst) */
	static TAVO_LANES_INLINE void storeu(double *p, D v)
	{
		for (int i = 0; i < 4; ++i)
			__builtin_memcpy(p + 2 * i, &v.v[i], sizeof v.v[i]);
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	/* a constant in every lane */
	static TAVO_LANES_INLINE D set(double a)
	{
		const vd v = {a, a};
		return {{v, v, v, v}};
	}
	/* g - x/(g*g), g - a/g, and an unmasked pass's g - delta: vfsdb */
	static TAVO_LANES_INLINE D sub(D a, D b)
	{
		return deach([&](int i)
		                 TAVO_Z13_LAMBDA { return a.v[i] - b.v[i]; });
	}
	/* g*g, x times the first guess's factor, g*2^-52, (g - a/g)*0.5:
	 * vfmdb */
	static TAVO_LANES_INLINE D mul(D a, D b)
	{
		return deach([&](int i)
		                 TAVO_Z13_LAMBDA { return a.v[i] * b.v[i]; });
	}
	/* x/(g*g) or a/g, the quotient of a pass: vfddb */
	static TAVO_LANES_INLINE D div(D a, D b)
	{
		return deach([&](int i)
		                 TAVO_Z13_LAMBDA { return a.v[i] / b.v[i]; });
	}
	/* |a| by clearing the sign bit: vflpdb (vector FP perform sign
	 * operation), which touches the sign bit alone and raises nothing,
	 * not even for a NaN, as the scalar __builtin_fabs, lpdfr. */
	/* |a| and the stop test's |delta| */
	static TAVO_LANES_INLINE D abs(D a)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return __builtin_s390_vflpdb(a.v[i]);
		});
	}
	/* a - b in the lanes of m, a elsewhere, for a nonzero a: a - (b & m),
	 * since a - (+0) is a, exactly and with no flag, in every mode, with
	 * no choice. */
	/* g - delta of a pass, in the lanes still going (g > 0) */
	static TAVO_LANES_INLINE D sub_where(M m, D a, D b)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return a.v[i] - bd(bu(b.v[i]) & m.v[i]);
		});
	}
	/* fma(a, b, c) = a*b + c rounded once: vfmadb */
	static TAVO_LANES_INLINE vd fma(vd a, vd b, vd c)
	{
		return __builtin_s390_vfmadb(a, b, c);
	}

	/* d / 3 as the divide rounds it, by (A) of third.h: vfmdb, then two
	 * vfmadb, each rounded once in the caller's mode; every pass's d is 0
	 * or normal below 2^1021 (the estimate, or a first pass's quotient
	 * from a guess below the root, under 2^535, bounds it). */
	static TAVO_LANES_INLINE vd third_quarter(vd d)
	{
		const vd c = {third::round_up_third, third::round_up_third};
		const vd minus_three = {-3.0, -3.0};
		vd q0 = d * c;
		/* r = fma(-3, q0, d), exact; q = fma(r, c, q0) */
		vd r = fma(minus_three, q0, d);
		return fma(r, c, q0);
	}
	static TAVO_LANES_INLINE D third(D d)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return third_quarter(d.v[i]);
		});
	}
	/* A blind pass's positive d / 3 by (B): one vfmdb by the low word of
	 * the direction (rounding downward or toward zero, else), one vfmadb,
	 * d*hi + that; d lies in [2^-966, 2^1024), as (B) needs. */
	static TAVO_LANES_INLINE D third_positive(D d, bool rounding_down)
	{
		const vd hi = {third::hi, third::hi};
		const double low =
		    rounding_down ? third::lo_down : third::lo_up;
		const vd lo = {low, low};
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return fma(d.v[i], hi, d.v[i] * lo);
		});
	}
	/* Rounding to nearest, any pass's d / 3 by (B) with the low word of
	 * that direction, two operations (vfmdb, vfmadb): to nearest (B) holds
	 * for either sign, each operation's rounding mirroring with d's
	 * (third.h). */
	static constexpr bool has_third_nearest = true;
	static TAVO_LANES_INLINE D third_nearest(D d)
	{
		const vd hi = {third::hi, third::hi};
		const vd lo = {third::lo_up, third::lo_up};
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return fma(d.v[i], hi, d.v[i] * lo);
		});
	}

	/* Choices, bit for bit, no arithmetic (vsel, vn): the lanes of m from
	 * b (else a); from a (else src); from a (else 0). */
	/* the first guess's factor, and 1 in the lanes that hold no element */
	static TAVO_LANES_INLINE vu select(vu m, vu a, vu b)
	{
		return __builtin_s390_vec_sel(a, b, m);
	}
	static TAVO_LANES_INLINE D blend(M m, D a, D b)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return bd(select(m.v[i], bu(a.v[i]), bu(b.v[i])));
		});
	}
	/* +0 for zeros and negatives, the argument back for the others */
	static TAVO_LANES_INLINE D maskz_mov(M m, D a)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return bd(m.v[i] & bu(a.v[i]));
		});
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	/* the root takes the argument's sign, as the negation gives it */
	static TAVO_LANES_INLINE D or_sign(D g, D v)
	{
		const vu sign = {0x8000000000000000ull, 0x8000000000000000ull};
		return deach([&](int i) TAVO_Z13_LAMBDA {
			return bd(bu(g.v[i]) | (bu(v.v[i]) & sign));
		});
	}

	/* Comparisons, a lane all ones where true (false for a NaN); the
	 * masked ones false outside m.  The ordered ones quiet (see above). */
	/* x >= bound: the range tests (vfchedb) */
	static TAVO_LANES_INLINE M ge(D a, D b)
	{
		return M::each([&](int i) TAVO_Z13_LAMBDA {
			return (vu)__builtin_s390_vfchedb(a.v[i], b.v[i]);
		});
	}
	/* x > 1.0, the first guess's choice (vfchdb) */
	static TAVO_LANES_INLINE M gt(D a, D b)
	{
		return M::each([&](int i) TAVO_Z13_LAMBDA {
			return (vu)__builtin_s390_vfchdb(a.v[i], b.v[i]);
		});
	}
	/* a <= 0, the square root's zeros and negatives, as the scalar
	 * a == 0.0 || a < 0.0 (whose kdbr raises invalid for a NaN too) */
	/* g*g == 0 (cbrt_is_tiny), g - q == g (no far pass left): vfcedb,
	 * quiet as cdbr */
	static TAVO_LANES_INLINE M mask_eq(M m, D a, D b)
	{
		return m & M::each([&](int i) TAVO_Z13_LAMBDA {
			       return (vu)__builtin_s390_vfcedb(a.v[i], b.v[i]);
		       });
	}

	/* The bits of a double and back. */
	/* the bit pattern of a double (bits) */
	static TAVO_LANES_INLINE I as_int(D a)
	{
		return ieach([&](int i) TAVO_Z13_LAMBDA { return (vi)a.v[i]; });
	}
	/* the double of a bit pattern (from_bits) */
	static TAVO_LANES_INLINE D as_double(I a)
	{
		return deach([&](int i) TAVO_Z13_LAMBDA { return (vd)a.v[i]; });
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	/* an integer constant in every lane */
	static TAVO_LANES_INLINE I iset(std::int64_t a)
	{
		const vi v = {a, a};
		return {{v, v, v, v}};
	}
	/* eight counts or offsets from an aligned buffer (copied, as
	 * std::int64_t is long and the vector's element long long) */
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		return ieach([&](int i) TAVO_Z13_LAMBDA {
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
		return ieach([&](int i) TAVO_Z13_LAMBDA {
			return vi{p[2 * i], p[2 * i + 1]};
		});
	}
	/* sums of the fixed-point logarithms and exponents (vag) */
	static TAVO_LANES_INLINE I iadd(I a, I b)
	{
		return ieach([&](int i)
		                 TAVO_Z13_LAMBDA { return a.v[i] + b.v[i]; });
	}
	/* their differences; g - 1 on the bits (vsg) */
	static TAVO_LANES_INLINE I isub(I a, I b)
	{
		return ieach([&](int i)
		                 TAVO_Z13_LAMBDA { return a.v[i] - b.v[i]; });
	}
	/* a field of the bits */
	static TAVO_LANES_INLINE I iand(I a, I b)
	{
		return ieach([&](int i)
		                 TAVO_Z13_LAMBDA { return a.v[i] & b.v[i]; });
	}
	/* The low 32 bits of a and of b, multiplied into 64.  Big-endian, the
	 * low half of doubleword k is word 2k + 1, an odd element, and vmlof
	 * multiplies the odd words, unsigned, into the doublewords. */
	/* v * M of the division by a small constant */
	static TAVO_LANES_INLINE I mul_low32(I a, I b)
	{
		return ieach([&](int i) TAVO_Z13_LAMBDA {
			return (vi)__builtin_s390_vmlof((vw)a.v[i], (vw)b.v[i]);
		});
	}
	/* a field to its place in the bits (veslg) */
	template <unsigned n> static TAVO_LANES_INLINE I shl(I a)
	{
		static_assert(n < 64);
		return ieach([&](int i) TAVO_Z13_LAMBDA {
			return (vi)(iu(a.v[i]) << n);
		});
	}
	/* the exponent field, the fixed-point logarithm, a quotient's shift:
	 * a logical shift (vesrlg) */
	template <unsigned n> static TAVO_LANES_INLINE I shr(I a)
	{
		static_assert(n < 64);
		return ieach(
		    [&](int i) TAVO_Z13_LAMBDA { return ui(iu(a.v[i]) >> n); });
	}
	/* the downward halvings' closed form, short of or past the power */
	static TAVO_LANES_INLINE I iblend(M m, I a, I b)
	{
		return ieach([&](int i) TAVO_Z13_LAMBDA {
			return ui(select(m.v[i], iu(a.v[i]), iu(b.v[i])));
		});
	}
	/* the steps to the power of two, 0 from it */
	static TAVO_LANES_INLINE I maskz_imov(M m, I a)
	{
		return ieach([&](int i) TAVO_Z13_LAMBDA {
			return ui(m.v[i] & iu(a.v[i]));
		});
	}
	/* counts compared: a pass still to make (vchg) */
	static TAVO_LANES_INLINE M igt(I a, I b)
	{
		return M::each([&](int i) TAVO_Z13_LAMBDA {
			return (vu)(a.v[i] > b.v[i]);
		});
	}
	/* a zero fraction: a power of two (vceqg) */
	static TAVO_LANES_INLINE M ieq(I a, I b)
	{
		return M::each([&](int i) TAVO_Z13_LAMBDA {
			return (vu)(a.v[i] == b.v[i]);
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
	 * lane's bit, kept by an AND, equal to itself (vceqg) */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		const unsigned long long w = b;
		const vu v = {w, w};
		return M::each([&](int i) TAVO_Z13_LAMBDA {
			return (vu)((v & lane_bits(i)) == lane_bits(i));
		});
	}
	/* the lanes that hold one of a count of elements (vchlg) */
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		const unsigned long long w = n;
		const vu v = {w, w};
		return M::each([&](int i) TAVO_Z13_LAMBDA {
			const unsigned long long l =
			    2 * static_cast<unsigned>(i);
			return (vu)(v > vu{l, l + 1});
		});
	}
	/* the lanes left to the array code, and the jobs' flags: each lane's
	 * bit kept by an AND, the four ORed, the two elements added */
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		vu t = ((m.v[0] & lane_bits(0)) | (m.v[1] & lane_bits(1))) |
		       ((m.v[2] & lane_bits(2)) | (m.v[3] & lane_bits(3)));
		return static_cast<unsigned>(t[0] + t[1]);
	}
	/* a lane still going, to take, to jump */
	static TAVO_LANES_INLINE bool any(M m)
	{
		vu t = (m.v[0] | m.v[1]) | (m.v[2] | m.v[3]);
		return (t[0] | t[1]) != 0;
	}

	/* The lanes a mask holds: the sum of the lanes' all-ones words, -1
	 * each, negated. */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		vu t = (m.v[0] + m.v[1]) + (m.v[2] + m.v[3]);
		return static_cast<int>(-(t[0] + t[1]));
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using z13_words = Z13Words;

} // namespace tavo

#endif /* s390x with GCC */

#endif /* TAVO_WORDS_Z13_H */
