// SPDX-License-Identifier: MIT
/*
 * The AVX-512 words: the operations the lanes' algorithm (lanes.h and the
 * files beside it) is written in, each one instruction of AVX-512 F on
 * eight 64-bit lanes of a 512-bit vector, or a short fixed sequence, with
 * a mask register for the lanes an operation takes.  A floating-point
 * word is the scalar IEEE operation in every lane, in the caller's
 * rounding mode, except the division by 3, which runs in two operations
 * by (C) of third.h: one multiply with its own rounding, to nearest and
 * with exceptions suppressed (the instruction's embedded rounding, which
 * neither reads nor writes the environment), and one multiply-add in the
 * caller's mode.  The comparisons are quiet (invalid only for a signalling
 * NaN, as the scalar comparisons of iteration.h), and a masked word leaves
 * the lanes outside its mask untouched, raising nothing for them.
 *
 * Everything here needs AVX-512 F and only that; TAVO_AVX512 is defined
 * where the compiler can target it, and TAVO_LANES and TAVO_LANES_INLINE
 * give the lanes' functions that target (TAVO_LANES_UNROLL, their loops'
 * unrolling).  A file includes one set of
 * words.
 */
#ifndef TAVO_WORDS_AVX512_H
#define TAVO_WORDS_AVX512_H

#include "iteration.h"
#include "third.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/* GCC 12's unmasked AVX-512 intrinsics pass an undefined vector as their
 * merge operand, which its -Wmaybe-uninitialized and -Wuninitialized take
 * for a read of an uninitialised value (GCC bug 105593, mended in GCC 13);
 * the warnings are off for their header alone. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

#define TAVO_AVX512 __attribute__((target("avx512f")))
/* The lanes' functions are compiled for AVX-512 F; the words and the pass
 * loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_LANES TAVO_AVX512
#define TAVO_LANES_INLINE                                                      \
	inline __attribute__((target("avx512f"), always_inline))
/* The loops over the vectors of a group are unrolled, n at a time, so that
 * each vector has registers of its own. */
#define TAVO_LANES_PRAGMA(text) _Pragma(#text)
#define TAVO_LANES_UNROLL(n) TAVO_LANES_PRAGMA(GCC unroll n)

namespace tavo
{

struct Avx512Words {
	using D = __m512d;  /* eight doubles */
	using I = __m512i;  /* eight 64-bit integers */
	using M = __mmask8; /* a bit a lane */
	static constexpr int lanes = 8;
	/* The kernel of these words runs where the processor has AVX-512F:
	 * GCC's and clang's checks include the operating system's saving of
	 * the 512-bit registers (XCR0). */
	static bool runs_here()
	{
		return __builtin_cpu_supports("avx512f");
	}
	/* (C) holds from 2^-966 on, where every pass's dividend lies. */
	static constexpr double thirds_from = third::least_blind_dividend;
	/* Vectors side by side: in the full passes, 8 cover a pass's latency
	 * with the divider starting one vector every 4 cycles; in the blind
	 * passes, whose four dependent operations have no divide, 16, half
	 * of the 32 registers. */
	static constexpr std::size_t vectors = 8, blind_vectors = 16;

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	/* estimates or arguments of eight lanes from an aligned buffer */
	static TAVO_LANES_INLINE D load(const double *p)
	{
		return _mm512_load_pd(p); /* 64-byte aligned */
	}
	/* a block of arguments, or a packed list's roots */
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		return _mm512_loadu_pd(p);
	}
	/* the arguments of the lanes held, 0 in the others (not read) */
	static TAVO_LANES_INLINE D maskz_loadu(M m, const double *p)
	{
		return _mm512_maskz_loadu_pd(m, p);
	}
	/* the arguments of the lanes held, src (x = 1) in the others */
	static TAVO_LANES_INLINE D mask_loadu(D src, M m, const double *p)
	{
		return _mm512_mask_loadu_pd(src, m, p);
	}
	/* estimates of eight lanes to an aligned buffer, for their jobs */
	static TAVO_LANES_INLINE void store(double *p, D v)
	{
		_mm512_store_pd(p, v); /* 64-byte aligned */
	}
	/* the roots of a block, or arguments packed into a list */
	static TAVO_LANES_INLINE void storeu(double *p, D v)
	{
		_mm512_storeu_pd(p, v);
	}
	/* the roots of the lanes held, nothing written for the others */
	static TAVO_LANES_INLINE void mask_storeu(double *p, M m, D v)
	{
		_mm512_mask_storeu_pd(p, m, v);
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	/* a constant in every lane */
	static TAVO_LANES_INLINE D set(double v)
	{
		return _mm512_set1_pd(v);
	}
	/* +0 in every lane */
	static TAVO_LANES_INLINE D zero()
	{
		return _mm512_setzero_pd();
	}
	/* g - x/(g*g), g - a/g, and an unmasked pass's g - delta */
	static TAVO_LANES_INLINE D sub(D a, D b)
	{
		return _mm512_sub_pd(a, b);
	}
	/* g*g, x times the first guess's factor, g*2^-52, (g - a/g)*0.5 */
	static TAVO_LANES_INLINE D mul(D a, D b)
	{
		return _mm512_mul_pd(a, b);
	}
	/* x/(g*g) or a/g, the quotient of a pass */
	static TAVO_LANES_INLINE D div(D a, D b)
	{
		return _mm512_div_pd(a, b);
	}
	/* |a| by clearing the sign bit, as __builtin_fabs. */
	/* |a| and the stop test's |delta| */
	static TAVO_LANES_INLINE D abs(D a)
	{
		return _mm512_abs_pd(a);
	}
	/* a - b in the lanes of m, a elsewhere. */
	/* g - delta of a pass, in the lanes still going */
	static TAVO_LANES_INLINE D sub_where(M m, D a, D b)
	{
		return _mm512_mask_sub_pd(a, m, a, b);
	}
	/* a * b in the lanes of m, src's elsewhere. */
	/* x * 2^894 of the tiny-argument rule, in the tiny lanes only */
	static TAVO_LANES_INLINE D mask_mul(D src, M m, D a, D b)
	{
		return _mm512_mask_mul_pd(src, m, a, b);
	}

	/*
	 * d / 3 as the divide rounds it, by (C) of third.h: d = 0 or
	 * |d| >= 2^-966, as every pass's d is.  The product d * lo rounds to
	 * nearest and suppresses its exceptions by the instruction's own
	 * rounding, so it is the same in every mode; the multiply-add is in
	 * the caller's mode and returns what the divide would.
	 */
	static TAVO_LANES_INLINE D third(D d)
	{
		D p = _mm512_mul_round_pd(d, _mm512_set1_pd(third::lo_nearest),
		                          _MM_FROUND_TO_NEAREST_INT |
		                              _MM_FROUND_NO_EXC);
		return _mm512_fmadd_pd(d, _mm512_set1_pd(third::hi), p);
	}
	/* (C) is as short in every mode: no division of its own to nearest. */
	static constexpr bool has_third_nearest = false;
	/* The same for a blind pass's positive d: (C) needs no direction. */
	static TAVO_LANES_INLINE D third_positive(D d, bool)
	{
		return third(d);
	}

	/* Choices, bit for bit, no arithmetic: the lanes of m from b (else
	 * a); from a (else src); from a (else 0). */
	/* the first guess's factor, and 1 in the lanes that hold no element */
	static TAVO_LANES_INLINE D blend(M m, D a, D b)
	{
		return _mm512_mask_blend_pd(m, a, b);
	}
	/* the jump's estimate, in the lanes that make it */
	static TAVO_LANES_INLINE D mask_mov(D src, M m, D a)
	{
		return _mm512_mask_mov_pd(src, m, a);
	}
	/* +0 for zeros and negatives, the argument back for the others */
	static TAVO_LANES_INLINE D maskz_mov(M m, D a)
	{
		return _mm512_maskz_mov_pd(m, a);
	}
	/* The lanes of m packed to p[0], p[1], ... (8 doubles written, the
	 * rest 0); and back: p[0], p[1], ... stored to the lanes of m, nothing
	 * written to the others. */
	/* the positive normal arguments of a vector, packed into a list */
	static TAVO_LANES_INLINE void compress_storeu(double *p, M m, D a)
	{
		_mm512_storeu_pd(p, _mm512_maskz_compress_pd(m, a));
	}
	/* their roots, back to the lanes they came from */
	static TAVO_LANES_INLINE void expand_storeu(double *p, M m,
	                                            const double *packed)
	{
		_mm512_mask_storeu_pd(
		    p, m, _mm512_maskz_expand_pd(m, _mm512_loadu_pd(packed)));
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	/* the root takes the argument's sign, as the negation gives it */
	static TAVO_LANES_INLINE D or_sign(D g, D v)
	{
		return _mm512_castsi512_pd(_mm512_ternarylogic_epi64(
		    _mm512_castpd_si512(g), _mm512_castpd_si512(v),
		    _mm512_set1_epi64(INT64_MIN), 0xf8));
	}

	/* Quiet comparisons, a bit a lane (false for a NaN); the masked ones
	 * false outside m. */
	/* x >= bound: the range tests */
	static TAVO_LANES_INLINE M ge(D a, D b)
	{
		return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ);
	}
	/* x > 1.0, the first guess's choice */
	static TAVO_LANES_INLINE M gt(D a, D b)
	{
		return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ);
	}
	/* x <= bound: the range tests */
	static TAVO_LANES_INLINE M le(D a, D b)
	{
		return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ);
	}
	/* x < bound: the range tests */
	static TAVO_LANES_INLINE M lt(D a, D b)
	{
		return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ);
	}
	/* another_pass: |delta| >= g * 2^-52 */
	static TAVO_LANES_INLINE M mask_ge(M m, D a, D b)
	{
		return _mm512_mask_cmp_pd_mask(m, a, b, _CMP_GE_OQ);
	}
	/* a <= 0, the square root's zeros and negatives */
	static TAVO_LANES_INLINE M mask_le(M m, D a, D b)
	{
		return _mm512_mask_cmp_pd_mask(m, a, b, _CMP_LE_OQ);
	}
	/* g*g == 0 (cbrt_is_tiny), g - q == g (no far pass left) */
	static TAVO_LANES_INLINE M mask_eq(M m, D a, D b)
	{
		return _mm512_mask_cmp_pd_mask(m, a, b, _CMP_EQ_OQ);
	}

	/* The bits of a double and back. */
	/* the bit pattern of a double (bits) */
	static TAVO_LANES_INLINE I as_int(D a)
	{
		return _mm512_castpd_si512(a);
	}
	/* the double of a bit pattern (from_bits) */
	static TAVO_LANES_INLINE D as_double(I a)
	{
		return _mm512_castsi512_pd(a);
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	/* an integer constant in every lane */
	static TAVO_LANES_INLINE I iset(std::int64_t v)
	{
		return _mm512_set1_epi64(v);
	}
	/* 0 in every lane */
	static TAVO_LANES_INLINE I izero()
	{
		return _mm512_setzero_si512();
	}
	/* eight counts or offsets from an aligned buffer */
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		return _mm512_load_si512(p); /* 64-byte aligned */
	}
	/* eight counts of the plan to an aligned buffer */
	static TAVO_LANES_INLINE void istore(std::int64_t *p, I v)
	{
		_mm512_store_si512(p, v); /* 64-byte aligned */
	}
	/* Eight bytes, each widened to its lane. */
	/* the steps below of eight lanes of a blind group */
	static TAVO_LANES_INLINE I load_u8(const std::uint8_t *p)
	{
		return _mm512_cvtepu8_epi64(
		    _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
	}
	/* The low byte of each lane of m to p[lane]. */
	/* the classes of the lanes taken */
	static TAVO_LANES_INLINE void mask_store_bytes(std::uint8_t *p, M m,
	                                               I v)
	{
		_mm512_mask_cvtepi64_storeu_epi8(p, m, v);
	}
	/* sums of the fixed-point logarithms and exponents */
	static TAVO_LANES_INLINE I iadd(I a, I b)
	{
		return _mm512_add_epi64(a, b);
	}
	/* their differences; g - 1 on the bits (below) */
	static TAVO_LANES_INLINE I isub(I a, I b)
	{
		return _mm512_sub_epi64(a, b);
	}
	/* a field of the bits */
	static TAVO_LANES_INLINE I iand(I a, I b)
	{
		return _mm512_and_si512(a, b);
	}
	/* The low 32 bits of a and of b, multiplied into 64. */
	/* v * M of the division by a small constant */
	static TAVO_LANES_INLINE I mul_low32(I a, I b)
	{
		return _mm512_mul_epu32(a, b);
	}
	/* a field to its place in the bits */
	template <unsigned n> static TAVO_LANES_INLINE I shl(I a)
	{
		return _mm512_slli_epi64(a, n);
	}
	/* the exponent field, the fixed-point logarithm, a quotient's shift */
	template <unsigned n> static TAVO_LANES_INLINE I shr(I a)
	{
		return _mm512_srli_epi64(a, n);
	}
	/* the jump's halvings, 0 in the lanes without one */
	template <unsigned n> static TAVO_LANES_INLINE I maskz_shr(M m, I a)
	{
		return _mm512_maskz_srli_epi64(m, a, n);
	}
	/* the plan's clamp at 0 */
	static TAVO_LANES_INLINE I imax(I a, I b)
	{
		return _mm512_max_epi64(a, b);
	}
	/* the plan's and the classes' clamps from above */
	static TAVO_LANES_INLINE I imin(I a, I b)
	{
		return _mm512_min_epi64(a, b);
	}
	/* the blind run cut to the zero-quotient passes, in their lanes */
	static TAVO_LANES_INLINE I mask_imin(I src, M m, I a, I b)
	{
		return _mm512_mask_min_epi64(src, m, a, b);
	}
	/* the blind run clamped, 0 in the lanes with none */
	static TAVO_LANES_INLINE I maskz_imin(M m, I a, I b)
	{
		return _mm512_maskz_min_epi64(m, a, b);
	}
	/* the traced build's extra blind passes, in the lanes with a run */
	static TAVO_LANES_INLINE I mask_iadd(I src, M m, I a, I b)
	{
		return _mm512_mask_add_epi64(src, m, a, b);
	}
	/* the downward halvings' closed form, short of or past the power */
	static TAVO_LANES_INLINE I iblend(M m, I a, I b)
	{
		return _mm512_mask_blend_epi64(m, a, b);
	}
	/* the work from below the root, in the lanes below it */
	static TAVO_LANES_INLINE I mask_imov(I src, M m, I a)
	{
		return _mm512_mask_mov_epi64(src, m, a);
	}
	/* the steps to the power of two, 0 from it */
	static TAVO_LANES_INLINE I maskz_imov(M m, I a)
	{
		return _mm512_maskz_mov_epi64(m, a);
	}
	/* counts compared: a pass still to make */
	static TAVO_LANES_INLINE M igt(I a, I b)
	{
		return _mm512_cmpgt_epi64_mask(a, b);
	}
	/* a negative difference or a negative argument's bits */
	static TAVO_LANES_INLINE M ilt(I a, I b)
	{
		return _mm512_cmplt_epi64_mask(a, b);
	}
	/* a zero fraction: a power of two */
	static TAVO_LANES_INLINE M ieq(I a, I b)
	{
		return _mm512_cmpeq_epi64_mask(a, b);
	}
	/* a blind run planned, a jump to make */
	static TAVO_LANES_INLINE M mask_igt(M m, I a, I b)
	{
		return _mm512_mask_cmpgt_epi64_mask(m, a, b);
	}
	/* is_below on the bits; no zero-quotient pass */
	static TAVO_LANES_INLINE M mask_ieq(M m, I a, I b)
	{
		return _mm512_mask_cmpeq_epi64_mask(m, a, b);
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	/* the lanes of the elements asked, of a job's flags, of all */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		return static_cast<M>(b);
	}
	/* the lanes that hold one of a count of elements */
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		return static_cast<M>((1u << n) - 1);
	}
	/* the lanes left to the array code, and the jobs' flags */
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		return m;
	}
	/* a lane still going, to take, to jump */
	static TAVO_LANES_INLINE bool any(M m)
	{
		return m != 0;
	}

	/* The lanes a mask holds. */
	/* the lanes a mask holds */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		return __builtin_popcount(m);
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using avx512_words = Avx512Words;

} // namespace tavo

#endif /* x86-64 */

#endif /* TAVO_WORDS_AVX512_H */
