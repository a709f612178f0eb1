// SPDX-License-Identifier: MIT
/*
 * The AVX2 words: the operations the lanes' algorithm (lanes.h and the
 * files beside it) is written in, spelled in AVX2 and FMA on eight 64-bit
 * lanes held as two 256-bit vectors (lanes 0-3 in `lo`, 4-7 in `hi`), with
 * a mask of all-ones or all-zeros lanes in two more.  Each word is the
 * instruction of its half twice, or a short fixed sequence, and means what
 * the word of the same name means in words_avx512.h:
 *   - a floating-point word is the scalar IEEE operation in every lane, in
 *     the caller's rounding mode, except the division by 3, which runs on
 *     the multiply-add units by (A), (B) and (D) of third.h (AVX2 has no
 *     embedded rounding, so not (C));
 *   - a masked word computes every lane and blends, so the lanes outside
 *     the mask compute too: the algorithm gives them values whose
 *     operations raise nothing (lanes.h), except where a word says it
 *     replaces their operands first (mask_mul);
 *   - masked loads and stores (vmaskmovpd) neither read nor write memory
 *     outside the mask, nor fault there;
 *   - the comparisons are quiet (invalid only for a signalling NaN, as the
 *     scalar comparisons of iteration.h); choices and sign changes act on
 *     the bits and raise nothing.
 * AVX-512's compress, expand and byte stores have no single AVX2
 * instruction: compress and expand permute each half by a table of the
 * sixteen masks of four lanes, the others store lane by lane.
 *
 * Everything here needs AVX2 and FMA (and POPCNT, which every AVX2
 * processor has); TAVO_AVX2 is defined where the compiler can target them.
 * A file includes one set of words.
 */
#ifndef TAVO_WORDS_AVX2_H
#define TAVO_WORDS_AVX2_H

#include "iteration.h"
#include "third.h"
#include "words_avx2_permutations.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

#define TAVO_AVX2 __attribute__((target("avx2,fma,popcnt")))
/* The lanes' functions are compiled for AVX2 and FMA; the words and the
 * pass loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_LANES TAVO_AVX2
#define TAVO_LANES_INLINE                                                      \
	inline __attribute__((target("avx2,fma,popcnt"), always_inline))
/* The loops over the vectors of a group are unrolled, n at a time, so that
 * each vector has registers of its own. */
#define TAVO_LANES_PRAGMA(text) _Pragma(#text)
#define TAVO_LANES_UNROLL(n) TAVO_LANES_PRAGMA(GCC unroll n)

#include "words_composed.h"

namespace tavo
{

namespace avx2
{

/* A mask: a lane all ones (held) or all zeros, in two halves. */
struct Mask {
	__m256d lo, hi;

	friend TAVO_LANES_INLINE Mask operator&(Mask a, Mask b)
	{
		return {_mm256_and_pd(a.lo, b.lo), _mm256_and_pd(a.hi, b.hi)};
	}
	friend TAVO_LANES_INLINE Mask operator|(Mask a, Mask b)
	{
		return {_mm256_or_pd(a.lo, b.lo), _mm256_or_pd(a.hi, b.hi)};
	}
	friend TAVO_LANES_INLINE Mask operator^(Mask a, Mask b)
	{
		return {_mm256_xor_pd(a.lo, b.lo), _mm256_xor_pd(a.hi, b.hi)};
	}
};

/* The complement of a mask, kept as the mask until it is used, so that
 * a & ~b is one andnot a half. */
struct Not {
	Mask of;

	TAVO_LANES_INLINE operator Mask() const
	{
		const __m256d ones =
		    _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
		return {_mm256_xor_pd(of.lo, ones), _mm256_xor_pd(of.hi, ones)};
	}
	friend TAVO_LANES_INLINE Mask operator&(Mask a, Not b)
	{
		return {_mm256_andnot_pd(b.of.lo, a.lo),
		        _mm256_andnot_pd(b.of.hi, a.hi)};
	}
	friend TAVO_LANES_INLINE Mask operator&(Not b, Mask a)
	{
		return a & b;
	}
};

TAVO_LANES_INLINE Not operator~(Mask a)
{
	return {a};
}

} // namespace avx2

struct Avx2Words : Composed_words<Avx2Words> {
	struct D {
		__m256d lo, hi; /* eight doubles */
	};
	struct I {
		__m256i lo, hi; /* eight 64-bit integers */
	};
	using M = avx2::Mask;
	static constexpr int lanes = 8;
	/* The kernel of these words runs where the processor has AVX2, FMA
	 * and POPCNT. */
	static bool runs_here()
	{
		return __builtin_cpu_supports("avx2") &&
		       __builtin_cpu_supports("fma") &&
		       __builtin_cpu_supports("popcnt");
	}
	/* (A) holds from the least normal number on, and the blind passes'
	 * (D) from 2^-966, which the kernel test of divisions checks for its
	 * blind rows; to
	 * nearest the full passes' (B) meets the divide from the least normal
	 * number on in that test too (proved from 2^-966, below every pass's
	 * d). */
	static constexpr double thirds_from =
	    std::numeric_limits<double>::min();
	/* Vectors side by side: in the full passes 4, eight 256-bit vectors,
	 * which cover a pass's latency with the divider starting one every
	 * 4.5 cycles and leave registers for the constants; in the blind
	 * passes 6, twelve, for their four dependent operations. */
	static constexpr std::size_t vectors = 4, blind_vectors = 6,
	                             blind_vectors_below = 5;
	/* A block near 1 in one group of 8, sixteen 256-bit vectors. */
	static constexpr std::size_t near_one_vectors = 8;

	/* A mask is a vector of lanes: the full passes test the masked
	 * delta (lanes.h). */
	static constexpr bool vector_masks = true;

	static TAVO_LANES_INLINE __m256i mi(__m256d m)
	{
		return _mm256_castpd_si256(m);
	}
	static TAVO_LANES_INLINE __m256d md(__m256i m)
	{
		return _mm256_castsi256_pd(m);
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	/* estimates or arguments of eight lanes from an aligned buffer */
	static TAVO_LANES_INLINE D load(const double *p)
	{
		return {_mm256_load_pd(p), _mm256_load_pd(p + 4)};
	}
	/* a block of arguments, or a packed list's roots */
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)};
	}
	/* the arguments of the lanes held, 0 in the others (not read) */
	static TAVO_LANES_INLINE D maskz_loadu(M m, const double *p)
	{
		return {_mm256_maskload_pd(p, mi(m.lo)),
		        _mm256_maskload_pd(p + 4, mi(m.hi))};
	}
	/* estimates of eight lanes to an aligned buffer, for their jobs */
	static TAVO_LANES_INLINE void store(double *p, D v)
	{
		_mm256_store_pd(p, v.lo);
		_mm256_store_pd(p + 4, v.hi);
	}
	/* the roots of a block, or arguments packed into a list */
	static TAVO_LANES_INLINE void storeu(double *p, D v)
	{
		_mm256_storeu_pd(p, v.lo);
		_mm256_storeu_pd(p + 4, v.hi);
	}
	/* the roots of the lanes held, nothing written for the others */
	static TAVO_LANES_INLINE void mask_storeu(double *p, M m, D v)
	{
		_mm256_maskstore_pd(p, mi(m.lo), v.lo);
		_mm256_maskstore_pd(p + 4, mi(m.hi), v.hi);
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	/* a constant in every lane */
	static TAVO_LANES_INLINE D set(double v)
	{
		return {_mm256_set1_pd(v), _mm256_set1_pd(v)};
	}
	/* +0 in every lane */
	static TAVO_LANES_INLINE D zero()
	{
		return {_mm256_setzero_pd(), _mm256_setzero_pd()};
	}
	/* g - x/(g*g), g - a/g, and an unmasked pass's g - delta */
	static TAVO_LANES_INLINE D sub(D a, D b)
	{
		return {_mm256_sub_pd(a.lo, b.lo), _mm256_sub_pd(a.hi, b.hi)};
	}
	/* g*g, x times the first guess's factor, g*2^-52, (g - a/g)*0.5 */
	static TAVO_LANES_INLINE D mul(D a, D b)
	{
		return {_mm256_mul_pd(a.lo, b.lo), _mm256_mul_pd(a.hi, b.hi)};
	}
	/* x/(g*g) or a/g, the quotient of a pass */
	static TAVO_LANES_INLINE D div(D a, D b)
	{
		return {_mm256_div_pd(a.lo, b.lo), _mm256_div_pd(a.hi, b.hi)};
	}
	/* c - a*b rounded once: the square root's g - d * 0.5, exact in the
	 * product (lanes.h) */
	static TAVO_LANES_INLINE D fnmadd(D a, D b, D c)
	{
		return {_mm256_fnmadd_pd(a.lo, b.lo, c.lo),
		        _mm256_fnmadd_pd(a.hi, b.hi, c.hi)};
	}
	/* |a| by clearing the sign bit, as __builtin_fabs. */
	/* |a| and the stop test's |delta| */
	static TAVO_LANES_INLINE D abs(D a)
	{
		const __m256d sign = _mm256_set1_pd(-0.0);
		return {_mm256_andnot_pd(sign, a.lo),
		        _mm256_andnot_pd(sign, a.hi)};
	}
	/* a - b in the lanes of m, a elsewhere, for a nonzero a and a finite
	 * b in every lane: fma(f, b, a) with f = m & -1, -1 in the lanes of m
	 * and +0 in the others.  -1 * b is exact, so there the fma rounds
	 * a - b once, as the subtraction does, with the same flags; elsewhere
	 * 0 * b is a zero and a + (+-0) is a, exactly and with no flag, in
	 * every mode.  One operation a vector once f is made, which a loop
	 * that holds m fixed does outside it, where a - (b & m) took two
	 * (the blind passes' last vector: 1.02 to 1.06 times as fast on
	 * [1e-300, 1e300], Zen 5). */
	/* g - p/3 of a blind pass, in the lanes still making one (g and p/3
	 * normal) */
	static TAVO_LANES_INLINE D sub_where(M m, D a, D b)
	{
		const __m256d minus = _mm256_set1_pd(-1.0);
		return {
		    _mm256_fmadd_pd(_mm256_and_pd(m.lo, minus), b.lo, a.lo),
		    _mm256_fmadd_pd(_mm256_and_pd(m.hi, minus), b.hi, a.hi)};
	}

	/* d / 3 as the divide rounds it, by (A) of third.h: every pass's d
	 * is 0 or normal below 2^1021 (the estimate, or a first pass's
	 * quotient from a guess below the root, under 2^535, bounds it). */
	static TAVO_LANES_INLINE __m256d third_half(__m256d d)
	{
		const __m256d c = _mm256_set1_pd(third::round_up_third);
		__m256d q0 = _mm256_mul_pd(d, c);
		__m256d r = _mm256_fmadd_pd(_mm256_set1_pd(-3.0), q0, d);
		return _mm256_fmadd_pd(r, c, q0);
	}
	static TAVO_LANES_INLINE D third(D d)
	{
		return {third_half(d.lo), third_half(d.hi)};
	}
	/* d / 3 by (B) on a half, with the low word lo of each lane: one
	 * multiply, one multiply-add. */
	static TAVO_LANES_INLINE __m256d third_b_half(__m256d d, __m256d lo)
	{
		return _mm256_fmadd_pd(d, _mm256_set1_pd(third::hi),
		                       _mm256_mul_pd(d, lo));
	}
	/* Any pass's d / 3 by (B) with one low word for either sign: toward
	 * zero lo_down (lanes.h says why). */
	static TAVO_LANES_INLINE D third_low(D d, double low)
	{
		const __m256d lo = _mm256_set1_pd(low);
		return {third_b_half(d.lo, lo), third_b_half(d.hi, lo)};
	}
	/* Rounding to nearest, any pass's d / 3 by (B) with the low word of
	 * that direction, two operations: to nearest (B) holds for either
	 * sign, each operation's rounding mirroring with d's. */
	static constexpr bool has_third_nearest = true;
	static TAVO_LANES_INLINE D third_nearest(D d)
	{
		return third_low(d, third::lo_up);
	}
	/* Rounding upward or downward, any pass's d / 3 by (B) with the low
	 * word chosen lane by lane by d's sign bit, lo_positive where it is
	 * clear and lo_negative where it is set: one choice (vblendvpd reads
	 * the sign bit), one multiply, one multiply-add, in a shorter chain
	 * than (A)'s.  lanes.h says which words each mode takes. */
	static constexpr bool has_third_by_sign = true;
	static TAVO_LANES_INLINE D third_by_sign(D d, double lo_positive,
	                                         double lo_negative)
	{
		const __m256d pos = _mm256_set1_pd(lo_positive);
		const __m256d neg = _mm256_set1_pd(lo_negative);
		return {third_b_half(d.lo, _mm256_blendv_pd(pos, neg, d.lo)),
		        third_b_half(d.hi, _mm256_blendv_pd(pos, neg, d.hi))};
	}
	/* A blind pass's positive d / 3 by (D): d scaled by the power of
	 * two of the direction (rounding downward or toward zero, else) on
	 * its bits, an integer subtraction, then one multiply-add; d lies in
	 * [2^-966, 2^1024), as (D) needs.  The multiplies are the blind
	 * passes' bottleneck, on two pipes: (B)'s two a pass measured 1.2
	 * cycles a vector on Zen 5.  The scaled low part is taken from e, d
	 * itself or, rounding downward or toward zero, the double above it ((D)
	 * allows either): a blind pass that divides the double below its
	 * estimate then scales the estimate, side by side with the subtraction
	 * that makes d, not after it (a chain of integer operations between the
	 * floating-point ones measured 15 % slower). */
	static TAVO_LANES_INLINE D third_positive_from(D d, D e,
	                                               bool rounding_down)
	{
		const __m256d hi = _mm256_set1_pd(third::hi);
		const __m256i scale = _mm256_set1_epi64x(
		    std::int64_t{rounding_down ? third::scale_down
		                               : third::scale_near_up}
		    << 52);
		return {_mm256_fmadd_pd(d.lo, hi,
		                        md(_mm256_sub_epi64(mi(e.lo), scale))),
		        _mm256_fmadd_pd(d.hi, hi,
		                        md(_mm256_sub_epi64(mi(e.hi), scale)))};
	}

	/* Choices, bit for bit, no arithmetic: the lanes of m from b (else
	 * a); from a (else src); from a (else 0). */
	/* the first guess's factor, and 1 in the lanes that hold no element */
	static TAVO_LANES_INLINE D blend(M m, D a, D b)
	{
		return {_mm256_blendv_pd(a.lo, b.lo, m.lo),
		        _mm256_blendv_pd(a.hi, b.hi, m.hi)};
	}
	/* +0 for zeros and negatives, the argument back for the others */
	static TAVO_LANES_INLINE D maskz_mov(M m, D a)
	{
		return {_mm256_and_pd(m.lo, a.lo), _mm256_and_pd(m.hi, a.hi)};
	}
	/* The lanes of m packed to p[0], p[1], ... (up to 8 doubles written,
	 * those past the lanes of m unspecified); and back: p[0], p[1], ...
	 * stored to the lanes of m, nothing written to the others (up to 8
	 * doubles read from `packed`).  A half at a time, each permuted by
	 * the table of its four lanes' mask. */
	/* the positive normal arguments of a vector, packed into a list */
	static TAVO_LANES_INLINE void compress_storeu(double *p, M m, D a)
	{
		unsigned b = mask_bits(m);
		_mm256_storeu_pd(
		    p, permute(a.lo, avx2::permutations.compress[b & 15]));
		_mm256_storeu_pd(
		    p + __builtin_popcount(b & 15),
		    permute(a.hi, avx2::permutations.compress[b >> 4]));
	}
	/* their roots, back to the lanes they came from */
	static TAVO_LANES_INLINE void expand_storeu(double *p, M m,
	                                            const double *packed)
	{
		unsigned b = mask_bits(m);
		_mm256_maskstore_pd(p, mi(m.lo),
		                    permute(_mm256_loadu_pd(packed),
		                            avx2::permutations.expand[b & 15]));
		_mm256_maskstore_pd(
		    p + 4, mi(m.hi),
		    permute(
		        _mm256_loadu_pd(packed + __builtin_popcount(b & 15)),
		        avx2::permutations.expand[b >> 4]));
	}
	static TAVO_LANES_INLINE __m256d permute(__m256d a,
	                                         const avx2::Permutation &p)
	{
		return _mm256_castps_pd(_mm256_permutevar8x32_ps(
		    _mm256_castpd_ps(a),
		    _mm256_load_si256(
		        reinterpret_cast<const __m256i *>(p.index))));
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	/* the root takes the argument's sign, as the negation gives it */
	static TAVO_LANES_INLINE D or_sign(D g, D v)
	{
		const __m256d sign = _mm256_set1_pd(-0.0);
		return {_mm256_or_pd(g.lo, _mm256_and_pd(v.lo, sign)),
		        _mm256_or_pd(g.hi, _mm256_and_pd(v.hi, sign))};
	}

	/* Quiet comparisons, a lane all ones where true (false for a NaN);
	 * the masked ones false outside m. */
	template <int predicate> static TAVO_LANES_INLINE M cmp(D a, D b)
	{
		return {_mm256_cmp_pd(a.lo, b.lo, predicate),
		        _mm256_cmp_pd(a.hi, b.hi, predicate)};
	}
	/* x >= bound: the range tests */
	static TAVO_LANES_INLINE M ge(D a, D b)
	{
		return cmp<_CMP_GE_OQ>(a, b);
	}
	/* x > 1.0, the first guess's choice */
	static TAVO_LANES_INLINE M gt(D a, D b)
	{
		return cmp<_CMP_GT_OQ>(a, b);
	}
	/* x <= bound: the range tests */
	static TAVO_LANES_INLINE M le(D a, D b)
	{
		return cmp<_CMP_LE_OQ>(a, b);
	}
	/* x < bound: the range tests */
	static TAVO_LANES_INLINE M lt(D a, D b)
	{
		return cmp<_CMP_LT_OQ>(a, b);
	}
	/* g*g == 0 (cbrt_is_tiny), g - q == g (no far pass left) */
	static TAVO_LANES_INLINE M mask_eq(M m, D a, D b)
	{
		return m & cmp<_CMP_EQ_OQ>(a, b);
	}

	/* The bits of a double and back. */
	/* the bit pattern of a double (bits) */
	static TAVO_LANES_INLINE I as_int(D a)
	{
		return {_mm256_castpd_si256(a.lo), _mm256_castpd_si256(a.hi)};
	}
	/* the double of a bit pattern (from_bits) */
	static TAVO_LANES_INLINE D as_double(I a)
	{
		return {_mm256_castsi256_pd(a.lo), _mm256_castsi256_pd(a.hi)};
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	/* an integer constant in every lane */
	static TAVO_LANES_INLINE I iset(std::int64_t v)
	{
		return {_mm256_set1_epi64x(v), _mm256_set1_epi64x(v)};
	}
	/* 0 in every lane */
	static TAVO_LANES_INLINE I izero()
	{
		return {_mm256_setzero_si256(), _mm256_setzero_si256()};
	}
	/* eight counts or offsets from an aligned buffer */
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		return {_mm256_load_si256(reinterpret_cast<const __m256i *>(p)),
		        _mm256_load_si256(
		            reinterpret_cast<const __m256i *>(p + 4))};
	}
	/* eight counts of the plan to an aligned buffer */
	static TAVO_LANES_INLINE void istore(std::int64_t *p, I v)
	{
		_mm256_store_si256(reinterpret_cast<__m256i *>(p), v.lo);
		_mm256_store_si256(reinterpret_cast<__m256i *>(p + 4), v.hi);
	}
	/* Eight bytes, each widened to its lane. */
	/* the steps below of eight lanes of a blind group */
	static TAVO_LANES_INLINE I load_u8(const std::uint8_t *p)
	{
		return {_mm256_cvtepu8_epi64(_mm_loadu_si32(p)),
		        _mm256_cvtepu8_epi64(_mm_loadu_si32(p + 4))};
	}
	/* The low byte of each lane of m to p[lane], one by one. */
	/* the classes of the lanes taken */
	static TAVO_LANES_INLINE void mask_store_bytes(std::uint8_t *p, M m,
	                                               I v)
	{
		const unsigned bits = mask_bits(m);
		/* Every lane held (all of a block's vectors in the middle
		 * range): the low bytes gathered into one 8-byte store. */
		if (bits == 0xff) {
			/* lane i's low byte to byte i of its 128-bit half,
			 * each half's two lanes to their own place, the
			 * halves then folded together */
			const __m256i from_lo = _mm256_setr_epi8(
			    0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
			    -1, -1, -1, -1, -1, 0, 8, -1, -1, -1, -1, -1, -1,
			    -1, -1, -1, -1, -1, -1);
			const __m256i from_hi = _mm256_setr_epi8(
			    -1, -1, -1, -1, 0, 8, -1, -1, -1, -1, -1, -1, -1,
			    -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 8, -1, -1,
			    -1, -1, -1, -1, -1, -1);
			const __m256i both =
			    _mm256_or_si256(_mm256_shuffle_epi8(v.lo, from_lo),
			                    _mm256_shuffle_epi8(v.hi, from_hi));
			_mm_storel_epi64(
			    reinterpret_cast<__m128i *>(p),
			    _mm_or_si128(_mm256_castsi256_si128(both),
			                 _mm256_extracti128_si256(both, 1)));
			return;
		}
		alignas(32) std::int64_t t[8];
		istore(t, v);
		for (unsigned b = bits; b != 0; b &= b - 1) {
			unsigned l = static_cast<unsigned>(__builtin_ctz(b));
			p[l] = static_cast<std::uint8_t>(t[l]);
		}
	}
	/* sums of the fixed-point logarithms and exponents */
	static TAVO_LANES_INLINE I iadd(I a, I b)
	{
		return {_mm256_add_epi64(a.lo, b.lo),
		        _mm256_add_epi64(a.hi, b.hi)};
	}
	/* their differences; g - 1 on the bits (below) */
	static TAVO_LANES_INLINE I isub(I a, I b)
	{
		return {_mm256_sub_epi64(a.lo, b.lo),
		        _mm256_sub_epi64(a.hi, b.hi)};
	}
	/* a field of the bits */
	static TAVO_LANES_INLINE I iand(I a, I b)
	{
		return {_mm256_and_si256(a.lo, b.lo),
		        _mm256_and_si256(a.hi, b.hi)};
	}
	/* The low 32 bits of a and of b, multiplied into 64. */
	/* v * M of the division by a small constant */
	static TAVO_LANES_INLINE I mul_low32(I a, I b)
	{
		return {_mm256_mul_epu32(a.lo, b.lo),
		        _mm256_mul_epu32(a.hi, b.hi)};
	}
	/* a field to its place in the bits */
	template <unsigned n> static TAVO_LANES_INLINE I shl(I a)
	{
		return {_mm256_slli_epi64(a.lo, n), _mm256_slli_epi64(a.hi, n)};
	}
	/* the exponent field, the fixed-point logarithm, a quotient's shift */
	template <unsigned n> static TAVO_LANES_INLINE I shr(I a)
	{
		return {_mm256_srli_epi64(a.lo, n), _mm256_srli_epi64(a.hi, n)};
	}
	/* the steps to the power of two, 0 from it */
	static TAVO_LANES_INLINE I maskz_imov(M m, I a)
	{
		return {_mm256_and_si256(mi(m.lo), a.lo),
		        _mm256_and_si256(mi(m.hi), a.hi)};
	}
	/* counts compared: a pass still to make */
	static TAVO_LANES_INLINE M igt(I a, I b)
	{
		return {md(_mm256_cmpgt_epi64(a.lo, b.lo)),
		        md(_mm256_cmpgt_epi64(a.hi, b.hi))};
	}
	/* a zero fraction: a power of two */
	static TAVO_LANES_INLINE M ieq(I a, I b)
	{
		return {md(_mm256_cmpeq_epi64(a.lo, b.lo)),
		        md(_mm256_cmpeq_epi64(a.hi, b.hi))};
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	/* the lanes of the elements asked, of a job's flags, of all */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		const __m256i v = _mm256_set1_epi64x(b);
		const __m256i low = _mm256_set_epi64x(8, 4, 2, 1);
		const __m256i high = _mm256_set_epi64x(128, 64, 32, 16);
		return {
		    md(_mm256_cmpeq_epi64(_mm256_and_si256(v, low), low)),
		    md(_mm256_cmpeq_epi64(_mm256_and_si256(v, high), high))};
	}
	/* the lanes that hold one of a count of elements */
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		const __m256i v = _mm256_set1_epi64x(n);
		return {
		    md(_mm256_cmpgt_epi64(v, _mm256_set_epi64x(3, 2, 1, 0))),
		    md(_mm256_cmpgt_epi64(v, _mm256_set_epi64x(7, 6, 5, 4)))};
	}
	/* the lanes left to the array code, and the jobs' flags */
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		return static_cast<unsigned>(_mm256_movemask_pd(m.lo) |
		                             _mm256_movemask_pd(m.hi) << 4);
	}
	/* a lane still going, to take, to jump */
	static TAVO_LANES_INLINE bool any(M m)
	{
		__m256d both = _mm256_or_pd(m.lo, m.hi);
		return !_mm256_testz_pd(both, both);
	}

	/* Nonzero where any lane is held: the sign bits of the halves,
	 * ORed in a general register (the loop's stop test) */
	static TAVO_LANES_INLINE unsigned held_bits(M m)
	{
		return static_cast<unsigned>(_mm256_movemask_pd(m.lo) |
		                             _mm256_movemask_pd(m.hi));
	}

	/* The lanes a mask holds. */
	/* the lanes a mask holds */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		return __builtin_popcount(mask_bits(m));
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using avx2_words = Avx2Words;

} // namespace tavo

#endif /* x86-64 */

#endif /* TAVO_WORDS_AVX2_H */
