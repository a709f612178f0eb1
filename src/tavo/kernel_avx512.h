// SPDX-License-Identifier: MIT
/*
 * The AVX-512 kernel's words in lanes, shared by its files: the kernel
 * (kernel_avx512.cpp: its passes and its entry in the list), the cube roots
 * it takes straight from the arguments (kernel_avx512_cube.cpp) and the
 * square roots (kernel_avx512_square.cpp).  Each mirrors a word of
 * iteration.h on eight lanes of 512 bits, with the scalar operations in the
 * same order and the caller's rounding mode, except the division by 3,
 * which runs in two operations by (C) of third.h: one multiply with its
 * own rounding, to nearest and with exceptions suppressed (the
 * instruction's embedded rounding, which neither reads nor writes the
 * environment), and one multiply-add in the caller's mode.  Everything
 * here needs AVX-512 F and only that; TAVO_AVX512 is defined where the
 * compiler can target it.
 */
#ifndef TAVO_KERNEL_AVX512_H
#define TAVO_KERNEL_AVX512_H

#include "iteration.h"
#include "kernel.h"
#include "third.h"

#include <algorithm>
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

#define TAVO_AVX512 __attribute__((target("avx512f")))
/* The pass loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_AVX512_INLINE                                                     \
	inline __attribute__((target("avx512f"), always_inline))

namespace tavo::avx512
{

/* Vectors run side by side in the full passes: 8 of 8 lanes cover a pass's
 * latency with the divider starting one vector every 4 cycles. */
inline constexpr std::size_t vectors = 8;
inline constexpr std::size_t wide = 8 * vectors;

/* d / 3 as the divide rounds it, by (C): d = 0 or |d| >= 2^-966, as every
 * pass's d is (third.h). */
TAVO_AVX512_INLINE __m512d third(__m512d d)
{
	__m512d p =
	    _mm512_mul_round_pd(d, _mm512_set1_pd(third::lo_nearest),
	                        _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
	return _mm512_fmadd_pd(d, _mm512_set1_pd(third::hi), p);
}

/* The lanes of a positive normal number, as arrays.cpp sorts them out. */
TAVO_AVX512_INLINE __mmask8 positive_normal(__m512d v)
{
	return _mm512_cmp_pd_mask(v, _mm512_set1_pd(least_normal), _CMP_GE_OQ) &
	       _mm512_cmp_pd_mask(v, _mm512_set1_pd(greatest_finite),
	                          _CMP_LE_OQ);
}

/* The first guess (iteration.h): x times the factor chosen for it, one
 * multiplication. */
TAVO_AVX512_INLINE __m512d first_guess(__m512d x, double above_one,
                                       double below_one)
{
	__m512d factor = _mm512_mask_blend_pd(
	    _mm512_cmp_pd_mask(x, _mm512_set1_pd(1.0), _CMP_GT_OQ),
	    _mm512_set1_pd(below_one), _mm512_set1_pd(above_one));
	return _mm512_mul_pd(x, factor);
}

/* The lanes of vector k that hold one of `count` elements (the first
 * min(8, count - 8k)). */
TAVO_AVX512_INLINE __mmask8 lanes_held(std::size_t count, std::size_t k)
{
	std::size_t here =
	    count > 8 * k ? std::min<std::size_t>(8, count - 8 * k) : 0;
	return static_cast<__mmask8>((1u << here) - 1);
}

/* The first guesses of the lanes `in` of V vectors, as first_guess; the
 * others hold g = 1 (their x is 1). */
template <std::size_t V = vectors>
TAVO_AVX512_INLINE void first_guesses(const __m512d *x, const __mmask8 *in,
                                      double above_one, double below_one,
                                      __m512d *g)
{
	for (std::size_t k = 0; k < V; ++k)
		g[k] = _mm512_mask_blend_pd(
		    in[k], _mm512_set1_pd(1.0),
		    first_guess(x[k], above_one, below_one));
}

/* The correction of one pass, cbrt_pass's or sqrt_pass's (iteration.h),
 * lane by lane. */
template <bool cube> TAVO_AVX512_INLINE __m512d pass_delta(__m512d g, __m512d x)
{
	if (cube)
		return third(
		    _mm512_sub_pd(g, _mm512_div_pd(x, _mm512_mul_pd(g, g))));
	return _mm512_mul_pd(_mm512_sub_pd(g, _mm512_div_pd(x, g)),
	                     _mm512_set1_pd(0.5));
}

/* another_pass in the lanes of m: |delta| >= g * 2^-52 with the updated g,
 * false for a NaN. */
TAVO_AVX512_INLINE __mmask8 another_pass_lanes(__mmask8 m, __m512d delta,
                                               __m512d next)
{
	return _mm512_mask_cmp_pd_mask(m, _mm512_abs_pd(delta),
	                               _mm512_mul_pd(next, _mm512_set1_pd(eps)),
	                               _CMP_GE_OQ);
}

/* The trace of one round of passes in V vectors: the lanes making it. */
template <std::size_t V = vectors>
TAVO_AVX512_INLINE void trace_round([[maybe_unused]] const __mmask8 *lanes)
{
#ifdef TAVO_TRACED
	long making = 0;
	for (std::size_t k = 0; k < V; ++k)
		making += __builtin_popcount(lanes[k]);
	TAVO_TRACE(round, making, 0.0);
#endif
}

/*
 * Full passes on the lanes of V vectors still going, each lane exactly
 * cbrt_pass or sqrt_pass and another_pass, until every stop test has ended
 * them (or just one round, `once`); a lane that has stopped keeps its
 * estimate.  The arithmetic runs in every lane, and the last subtraction,
 * masked, writes only the lanes still going (one operation where a blend
 * would make two: measured 3 % faster near 1); the AVX2 kernel blends.
 * Compilers may compute a masked operation in all lanes and blend, so
 * masks are no guard against exceptions.  A lane with no
 * element holds g = x = 1, whose passes are exact; one that has stopped
 * repeats the pass after its last, whose operands lie near the root.
 */
template <bool cube, std::size_t V = vectors>
TAVO_AVX512_INLINE void lockstep_passes(__m512d *g, const __m512d *x,
                                        __mmask8 *going, bool once)
{
	for (;;) {
		unsigned any = 0;
		trace_round<V>(going);
#pragma GCC unroll 16
		for (std::size_t k = 0; k < V; ++k) {
			__m512d delta = pass_delta<cube>(g[k], x[k]);
			g[k] = _mm512_mask_sub_pd(g[k], going[k], g[k], delta);
			going[k] = another_pass_lanes(going[k], delta, g[k]);
			any |= going[k];
		}
		if (!any || once)
			return;
	}
}

/* is_below, lane by lane, in the lanes of m. */
TAVO_AVX512_INLINE __mmask8 lanes_below(__mmask8 m, __m512d x, __m512d g)
{
	return _mm512_mask_cmpeq_epi64_mask(
	    m, _mm512_castpd_si512(x),
	    _mm512_sub_epi64(_mm512_castpd_si512(g), _mm512_set1_epi64(1)));
}

/* The parts of the kernel in files of their own: the cube roots straight
 * from the arguments (kernel_avx512_cube.cpp) and the square roots
 * (kernel_avx512_square.cpp), as kernel.h describes them. */
TAVO_AVX512 bool cube_near_one(const double *a, double *root);
TAVO_AVX512 void cube_mid(std::size_t n, const double *a, double *root,
                          std::uint64_t *rest, MidLists lists);
TAVO_AVX512 std::size_t cube_far(const double *a, std::size_t first,
                                 std::uint64_t *todo, Job *jobs,
                                 std::uint8_t *pairs, Direction &direction);
TAVO_AVX512 bool square_lanes(std::size_t n, const double *a, double *root);

} // namespace tavo::avx512

#endif /* x86-64 */

#endif /* TAVO_KERNEL_AVX512_H */
