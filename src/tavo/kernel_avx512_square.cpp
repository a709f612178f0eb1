// SPDX-License-Identifier: MIT
/*
 * The AVX-512 kernel's square roots, straight from the arguments: the
 * first pass, the jump over the far passes (sqrt_start) and the full
 * passes of _TavoSquareRoot in lanes, zeros and negatives answered +0, and
 * the positive arguments of mixed blocks packed into full groups.
 */

#include "kernel_avx512.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef TAVO_AVX512

namespace tavo::avx512
{
namespace
{

/* Vectors a group of a long array's square roots runs side by side: twice
 * the cube roots' `vectors` keeps the divider busier (measured 4 % faster
 * on [1e-300, 1e300]); arrays of at most `wide` elements keep `vectors`,
 * so that their frame stays under the short arrays' bound. */
constexpr std::size_t long_vectors = 2 * vectors;

/* sqrt_start's `last`, times two, from the biased exponent fields of the
 * estimate and the argument, both positive and normal, and the lanes where
 * it asks for a jump: still going, and at least 2. */
TAVO_AVX512_INLINE __mmask8 jump_room(__m512d g, __m512d x, __mmask8 going,
                                      __m512i &last)
{
	__m512i eg = _mm512_srli_epi64(_mm512_castpd_si512(g), 52);
	__m512i ex = _mm512_srli_epi64(_mm512_castpd_si512(x), 52);
	__m512i twice =
	    _mm512_sub_epi64(_mm512_sub_epi64(_mm512_add_epi64(eg, eg), ex),
	                     _mm512_set1_epi64(1023 + 56));
	__mmask8 can =
	    _mm512_mask_cmpgt_epi64_mask(going, twice, _mm512_set1_epi64(1));
	/* Lanes without a jump take last = 0. */
	last = _mm512_maskz_srli_epi64(can, twice, 1);
	return can;
}

/* sqrt_start's jump, rounding to nearest or upward: `last` halvings if the
 * last of them is one. */
TAVO_AVX512_INLINE __m512d jump(__m512d g, __m512d x, __mmask8 can,
                                __m512i last)
{
	/* 2^-last, exactly: last <= 506. */
	__m512d scale = _mm512_castsi512_pd(_mm512_slli_epi64(
	    _mm512_sub_epi64(_mm512_set1_epi64(1023), last), 52));
	__m512d g_last = _mm512_mul_pd(g, scale);
	__mmask8 ok = _mm512_mask_cmp_pd_mask(
	    can, _mm512_sub_pd(g_last, _mm512_div_pd(x, g_last)), g_last,
	    _CMP_EQ_OQ);
	return _mm512_mask_mov_pd(g, ok,
	                          _mm512_mul_pd(g_last, _mm512_set1_pd(0.5)));
}

/* v * (2^52 - 1), modulo 2^64 as in sqrt_downward_passes. */
TAVO_AVX512_INLINE __m512i times_step_less_one(__m512i v)
{
	return _mm512_sub_epi64(_mm512_slli_epi64(v, 52), v);
}

/* sqrt_downward_passes (roots.cpp) on eight bit patterns. */
TAVO_AVX512_INLINE __m512i downward_halvings(__m512i b, __m512i n)
{
	const __m512i step = _mm512_set1_epi64(1ll << 52);
	__m512i fraction =
	    _mm512_and_si512(b, _mm512_sub_epi64(step, _mm512_set1_epi64(1)));
	__m512i to_power = _mm512_sub_epi64(step, fraction);
	__mmask8 power =
	    _mm512_cmpeq_epi64_mask(fraction, _mm512_setzero_si512());
	/* Short of the power of two: n steps of 2^52 - 1. */
	__mmask8 before = static_cast<__mmask8>(
	    ~power & _mm512_cmpgt_epi64_mask(to_power, n));
	__m512i short_of = _mm512_sub_epi64(b, times_step_less_one(n));
	/* Past it (or from it): to the power, then halvings. */
	__m512i to =
	    _mm512_maskz_mov_epi64(static_cast<__mmask8>(~power), to_power);
	__m512i past =
	    _mm512_sub_epi64(_mm512_sub_epi64(b, times_step_less_one(to)),
	                     _mm512_slli_epi64(_mm512_sub_epi64(n, to), 52));
	return _mm512_mask_blend_epi64(before, past, short_of);
}

/* sqrt_start's jump, rounding downward or toward zero: checked at the
 * first and the last pass of the run. */
TAVO_AVX512_INLINE __m512d jump_downward(__m512d g, __m512d x, __mmask8 can,
                                         __m512i last)
{
	__m512d g_last = _mm512_castsi512_pd(
	    downward_halvings(_mm512_castpd_si512(g), last));
	__mmask8 ok =
	    lanes_below(can, _mm512_sub_pd(g, _mm512_div_pd(x, g)), g);
	ok = lanes_below(ok, _mm512_sub_pd(g_last, _mm512_div_pd(x, g_last)),
	                 g_last);
	__m512d after = _mm512_castsi512_pd(downward_halvings(
	    _mm512_castpd_si512(g_last), _mm512_set1_epi64(1)));
	return _mm512_mask_mov_pd(g, ok, after);
}

/*
 * The square roots of up to 8 V positive normal arguments x, lanes
 * `going`, straight from the arguments: the first pass, the jump over the
 * far passes and the full passes of _TavoSquareRoot, lane by lane with the
 * scalar operations (the exponents and the downward closed form on the bit
 * patterns, in 64-bit integer lanes).  Lanes not going hold x = 1 and keep
 * g = 1; `going` is used up.  As in sqrt_start, the direction is asked only
 * when some lane has a jump to make.
 */
template <std::size_t V>
TAVO_AVX512_INLINE void square_group(const __m512d *x, __m512d *g,
                                     __mmask8 *going)
{
	first_guesses<V>(x, going, 0.25, 4.0, g);
	/* The first pass, then the jump where there is one to make. */
	lockstep_passes<false, V>(g, x, going, true);
	__m512i last[V];
	__mmask8 can[V];
	unsigned any = 0;
	for (std::size_t k = 0; k < V; ++k) {
		can[k] = jump_room(g[k], x[k], going[k], last[k]);
		any |= can[k];
	}
	if (any) {
		const bool down = rounds_down();
		for (std::size_t k = 0; k < V; ++k)
			g[k] = down ? jump_downward(g[k], x[k], can[k], last[k])
			            : jump(g[k], x[k], can[k], last[k]);
	}
	lockstep_passes<false, V>(g, x, going, false);
}

/*
 * The square roots of the `count` <= 8 V positive normal arguments at src,
 * stored to dst (which may be src).
 */
template <std::size_t V>
TAVO_AVX512_INLINE void square_run(const double *src, std::size_t count,
                                   double *dst)
{
	__m512d x[V], g[V];
	__mmask8 in[V], going[V];
	for (std::size_t k = 0; k < V; ++k) {
		in[k] = going[k] = lanes_held(count, k);
		x[k] = _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), in[k],
		                            src + 8 * k);
	}
	square_group<V>(x, g, going);
	for (std::size_t k = 0; k < V; ++k)
		_mm512_mask_storeu_pd(dst + 8 * k, in[k], g[k]);
}

/* square_run of a packed list in place, in a frame of its own beside the
 * list's. */
template <std::size_t V>
[[gnu::noinline]] TAVO_AVX512 void square_list(double *list, std::size_t count)
{
	square_run<V>(list, count, list);
}

/* The blocks of positive normal numbers from the start of the array, each
 * as it lies; returns where the first block with another argument begins
 * (or n). */
template <std::size_t V>
[[gnu::noinline]] TAVO_AVX512 std::size_t
square_blocks(std::size_t n, const double *a, double *root)
{
	for (std::size_t first = 0; first < n; first += 8 * V) {
		std::size_t m = std::min(8 * V, n - first);
		unsigned mixed = 0;
		for (std::size_t k = 0; k < V; ++k) {
			__mmask8 present = lanes_held(m, k);
			mixed |=
			    present ^ positive_normal(_mm512_maskz_loadu_pd(
			                  present, a + first + 8 * k));
		}
		if (mixed)
			return first;
		square_run<V>(a + first, m, root + first);
	}
	return n;
}

/*
 * The packed vectors of the array whose roots are not all written yet:
 * where each begins in the array and its lanes that were packed, in the
 * order they were packed.  Each holds a lane of the list, so there are
 * never more than the list's entries.
 */
template <std::size_t entries> struct Pending {
	std::size_t from[entries];
	__mmask8 lanes[entries];
	std::size_t count = 0;
};

/* The lowest `t` of the lanes of m, t fewer than m holds. */
inline __mmask8 lowest_lanes(__mmask8 m, std::size_t t)
{
	unsigned rest = m;
	for (std::size_t i = 0; i < t; ++i)
		rest &= rest - 1;
	return static_cast<__mmask8>(m & ~rest);
}

/*
 * The roots of the first `done` entries of the list written out to the
 * lanes they came from, vector by vector: each vector's packed lanes are
 * consecutive entries, so an expand puts them back.  A vector that
 * straddles `done` writes the lanes it has and keeps the others.  The
 * vectors written whole leave `p`; the rest move to its front.
 */
template <std::size_t entries>
TAVO_AVX512_INLINE void write_out(const double *list, std::size_t done,
                                  Pending<entries> &p, double *root)
{
	std::size_t at = 0, r = 0;
	for (; r < p.count; ++r) {
		__mmask8 m = p.lanes[r];
		std::size_t c = static_cast<std::size_t>(__builtin_popcount(m));
		bool whole = at + c <= done;
		if (!whole)
			m = lowest_lanes(m, done - at);
		_mm512_mask_storeu_pd(
		    root + p.from[r], m,
		    _mm512_maskz_expand_pd(m, _mm512_loadu_pd(list + at)));
		if (!whole) {
			p.lanes[r] &= static_cast<__mmask8>(~m);
			break;
		}
		at += c;
	}
	/* A loop, not std::copy, which would be a call to memmove: the
	 * entries left are the few vectors of the next group. */
	for (std::size_t i = r; i < p.count; ++i) {
		p.from[i - r] = p.from[i];
		p.lanes[i - r] = p.lanes[i];
	}
	p.count -= r;
}

/* The arguments packed (see square_lanes); true when every element was
 * taken. */
template <std::size_t V>
[[gnu::noinline]] TAVO_AVX512 bool square_packed(std::size_t n, const double *a,
                                                 double *root)
{
	/* A group and the vector that fills it, packed 8 at a time; the
	 * roots replace the arguments. */
	constexpr std::size_t group = 8 * V;
	alignas(64) double list[group + 8];
	Pending<group + 8> pending;
	std::size_t listed = 0;
	unsigned untaken = 0;
	/* A vector at a time: nothing of a block waits in memory. */
	for (std::size_t first = 0; first < n; first += 8) {
		__mmask8 present = lanes_held(n - first, 0);
		__m512d v = _mm512_maskz_loadu_pd(present, a + first);
		__mmask8 ordinary = positive_normal(v);
		/* Zeros and negatives, by a quiet comparison: +0. */
		__mmask8 zero = _mm512_mask_cmp_pd_mask(
		    present, v, _mm512_setzero_pd(), _CMP_LE_OQ);
		untaken |= (ordinary | zero) ^ present;
		_mm512_mask_storeu_pd(
		    root + first, static_cast<__mmask8>(present & ~ordinary),
		    _mm512_maskz_mov_pd(static_cast<__mmask8>(~zero), v));
		if (!ordinary)
			continue;
		_mm512_storeu_pd(list + listed,
		                 _mm512_maskz_compress_pd(ordinary, v));
		pending.from[pending.count] = first;
		pending.lanes[pending.count++] = ordinary;
		listed +=
		    static_cast<std::size_t>(__builtin_popcount(ordinary));
		if (listed >= group) {
			square_list<V>(list, group);
			write_out(list, group, pending, root);
			/* The fewer than 8 over, to the front. */
			listed -= group;
			_mm512_store_pd(list, _mm512_load_pd(list + group));
		}
	}
	if (listed > 0) {
		square_list<V>(list, listed);
		write_out(list, listed, pending, root);
	}
	return untaken == 0;
}

/* The square roots of an array in groups of V vectors. */
template <std::size_t V>
TAVO_AVX512_INLINE bool square_arrays(std::size_t n, const double *a,
                                      double *root)
{
	std::size_t first = square_blocks<V>(n, a, root);
	return first == n ||
	       square_packed<V>(n - first, a + first, root + first);
}

} // namespace

/*
 * The square roots of an array, a group of vectors at a time.  Zeros and
 * negative arguments get +0, as the scalar function answers them at once;
 * other arguments that are not positive normal numbers get themselves back.
 * Blocks of positive normal numbers run as they lie.  From the first mixed
 * block on (arguments of both signs, say) the positive normal arguments are
 * packed into a list in the caller's order, and run a group at a time once
 * the list holds that many, so that a lane computes only where there is a
 * root to make; each vector's roots are then expanded back into the lanes
 * it came from, after its arguments were read, so root may be a.  The two
 * parts have frames of their own, one after the other.
 */
TAVO_AVX512 bool square_lanes(std::size_t n, const double *a, double *root)
{
	return n <= wide ? square_arrays<vectors>(n, a, root)
	                 : square_arrays<long_vectors>(n, a, root);
}

} // namespace tavo::avx512

#endif
