// SPDX-License-Identifier: MIT
/*
 * The AVX2 kernel: the passes of iteration.h in 256-bit vectors, four lanes
 * to a vector and `vectors` vectors at a time, enough to cover a pass's
 * latency.  Every lane makes the scalar operations in the same order and
 * the caller's rounding mode, except the division by 3, which runs on the
 * multiply-add units by (A) and (B) of third.h.  Needs AVX2 and FMA; on
 * other processors the kernel says it does not run.
 */

#include "iteration.h"
#include "kernel.h"
#include "third.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#define TAVO_AVX2 __attribute__((target("avx2,fma")))
/* The pass loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_AVX2_INLINE                                                       \
	inline __attribute__((target("avx2,fma"), always_inline))

namespace tavo
{
namespace
{

constexpr std::size_t vectors = 8;
constexpr std::size_t wide = 4 * vectors;

/* Vectors run side by side by the blind passes: a pass is four dependent
 * operations, a dozen vectors cover their latency. */
constexpr std::size_t blind_vectors = 12;
constexpr std::size_t blind_wide = 4 * blind_vectors;

bool has_avx2()
{
	return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

/* d / 3 as the divide rounds it, by (A): d normal below 2^1021, or 0. */
TAVO_AVX2 __m256d third(__m256d d)
{
	const __m256d c = _mm256_set1_pd(third::round_up_third);
	__m256d q0 = _mm256_mul_pd(d, c);
	__m256d r = _mm256_fmadd_pd(_mm256_set1_pd(-3.0), q0, d);
	return _mm256_fmadd_pd(r, c, q0);
}

/* p / 3 by (B), for a positive p of a blind pass, lo the low word for the
 * rounding direction. */
TAVO_AVX2 __m256d third_positive(__m256d p, __m256d lo)
{
	return _mm256_fmadd_pd(p, _mm256_set1_pd(third::hi),
	                       _mm256_mul_pd(p, lo));
}

/* The lanes of a positive normal number, as arrays.cpp sorts them out. */
TAVO_AVX2 __m256d positive_normal(__m256d v)
{
	return _mm256_and_pd(
	    _mm256_cmp_pd(v, _mm256_set1_pd(least_normal), _CMP_GE_OQ),
	    _mm256_cmp_pd(v, _mm256_set1_pd(greatest_finite), _CMP_LE_OQ));
}

/* The first guess (iteration.h): x times the factor chosen for it, one
 * multiplication, so that no lane computes the product it does not use. */
TAVO_AVX2 __m256d first_guess(__m256d x, double above_one, double below_one)
{
	__m256d factor = _mm256_blendv_pd(
	    _mm256_set1_pd(below_one), _mm256_set1_pd(above_one),
	    _mm256_cmp_pd(x, _mm256_set1_pd(1.0), _CMP_GT_OQ));
	return _mm256_mul_pd(x, factor);
}

/*
 * Full passes on the lanes still going, each lane exactly cbrt_pass or
 * sqrt_pass and another_pass, until every stop test has ended them (or
 * just one round, `once`); a lane that has stopped keeps its estimate.
 */
template <bool cube>
TAVO_AVX2_INLINE void lockstep_passes(__m256d *g, const __m256d *x,
                                      __m256d *going, bool once)
{
	const __m256d half = _mm256_set1_pd(0.5);
	const __m256d epsilon = _mm256_set1_pd(eps);
	const __m256d sign = _mm256_set1_pd(-0.0);
	for (;;) {
		int any = 0;
#ifdef TAVO_TRACED
		long making = 0;
		for (std::size_t k = 0; k < vectors; ++k)
			making += __builtin_popcount(static_cast<unsigned>(
			    _mm256_movemask_pd(going[k])));
		TAVO_TRACE(round, making, 0.0);
#endif
#pragma GCC unroll 8
		for (std::size_t k = 0; k < vectors; ++k) {
			__m256d delta;
			if (cube)
				delta = third(_mm256_sub_pd(
				    g[k],
				    _mm256_div_pd(x[k],
				                  _mm256_mul_pd(g[k], g[k]))));
			else
				delta = _mm256_mul_pd(
				    _mm256_sub_pd(g[k],
				                  _mm256_div_pd(x[k], g[k])),
				    half);
			__m256d next = _mm256_sub_pd(g[k], delta);
			g[k] = _mm256_blendv_pd(g[k], next, going[k]);
			/* another_pass: |delta| >= g * 2^-52, false for a
			 * NaN. */
			__m256d more = _mm256_cmp_pd(
			    _mm256_andnot_pd(sign, delta),
			    _mm256_mul_pd(next, epsilon), _CMP_GE_OQ);
			going[k] = _mm256_and_pd(going[k], more);
			any |= _mm256_movemask_pd(going[k]);
		}
		if (!any || once)
			return;
	}
}

/* Gathers the estimates and arguments of up to `wide` jobs listed in `o`
 * into vectors, with the lanes of absent or finished jobs at g = x = 1,
 * staged one field at a time through `t` (the caller's, so that its frame
 * holds one buffer: a short array's stack stays small). */
TAVO_AVX2 void load_jobs(const Job *jobs, const std::uint16_t *o, std::size_t m,
                         __m256d *g, __m256d *x, __m256d *going, double *t)
{
	auto on = [&](std::size_t l) { return lane_going(jobs, o, m, l); };
	for (std::size_t l = 0; l < wide; ++l)
		t[l] = on(l) ? jobs[o[l]].g : 1.0;
	for (std::size_t k = 0; k < vectors; ++k)
		g[k] = _mm256_load_pd(t + 4 * k);
	for (std::size_t l = 0; l < wide; ++l)
		t[l] = on(l) ? jobs[o[l]].x : 1.0;
	for (std::size_t k = 0; k < vectors; ++k)
		x[k] = _mm256_load_pd(t + 4 * k);
	for (std::size_t l = 0; l < wide; ++l)
		t[l] = on(l) ? -1.0 : 0.0; /* the sign bit is the mask */
	for (std::size_t k = 0; k < vectors; ++k)
		going[k] = _mm256_load_pd(t + 4 * k);
}

template <bool cube>
TAVO_AVX2 void full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	for (std::size_t first = 0; first < n; first += wide) {
		std::size_t m = std::min(wide, n - first);
		const std::uint16_t *o = order + first;
		__m256d g[vectors], x[vectors], going[vectors];
		alignas(32) double t[wide];
		load_jobs(jobs, o, m, g, x, going, t);
		lockstep_passes<cube>(g, x, going, false);
		for (std::size_t k = 0; k < vectors; ++k)
			_mm256_store_pd(t + 4 * k, g[k]);
		keep_estimates(jobs, o, m, t);
	}
}

void cube_full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	full<true>(jobs, order, n);
}

void square_full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	full<false>(jobs, order, n);
}

/*
 * The blind passes of the jobs in `order`, by decreasing count,
 * `blind_wide` lanes at a time.  Every lane makes as many passes as the
 * first of its group needs, with no mask: a lane past its own count only
 * makes values nobody reads (all normal: they stay above 2^-1000, the
 * estimate above 2^-180 falling by 2^-0.6 a pass for at most 1200 passes;
 * an absent lane starts at 1).  Each lane's estimate is taken out after its
 * own count, so the runs between consecutive counts are unmasked.  p(g),
 * the double below g for a job that lands below, is formed on the bit
 * pattern, as below() does.
 */
template <bool rounding_down>
TAVO_AVX2 void blind_runs(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	const __m256d lo =
	    _mm256_set1_pd(rounding_down ? third::lo_down : third::lo_up);
	for (std::size_t first = 0; first < n; first += blind_wide) {
		std::size_t m = std::min(blind_wide, n - first);
		const std::uint16_t *o = order + first;
		/* The steps down as bytes, widened in the loop: a small frame
		 * for short arrays. */
		alignas(8) std::uint8_t step_down[blind_wide];
		__m256d g[blind_vectors];
		for (std::size_t k = 0; k < blind_vectors; ++k) {
			alignas(32) double lanes[4];
			for (std::size_t i = 0; i < 4; ++i) {
				std::size_t l = 4 * k + i;
				bool in = l < m;
				lanes[i] = in ? jobs[o[l]].g : 1.0;
				step_down[l] = in && jobs[o[l]].lands_below;
			}
			g[k] = _mm256_load_pd(lanes);
		}
		int done = 0;
		for (std::size_t l = m; l-- > 0;) {
			Job &j = jobs[o[l]];
			if (j.blind > done) {
				for (int s = done; s < j.blind; ++s) {
#pragma GCC unroll 12
					for (std::size_t k = 0;
					     k < blind_vectors; ++k) {
						__m256d p = g[k];
						if (rounding_down) {
							p = _mm256_castsi256_pd(
							    _mm256_sub_epi64(
							        _mm256_castpd_si256(
							            p),
							        _mm256_cvtepu8_epi64(
							            _mm_loadu_si32(
							                step_down +
							                4 * k))));
						}
						g[k] = _mm256_sub_pd(
						    g[k],
						    third_positive(p, lo));
					}
				}
				done = j.blind;
			}
			alignas(32) double lanes[4];
			_mm256_store_pd(lanes, g[l / 4]);
			j.g = lanes[l % 4];
		}
	}
}

void blind(Job *jobs, const std::uint16_t *order, std::size_t n,
           bool rounding_down)
{
	if (rounding_down)
		blind_runs<true>(jobs, order, n);
	else
		blind_runs<false>(jobs, order, n);
}

TAVO_AVX2 bool cube_near_one(const double *a, double *root)
{
	const __m256d sign = _mm256_set1_pd(-0.0);
	__m256d v[vectors], x[vectors], g[vectors], going[vectors];
	int near = 15;
	for (std::size_t k = 0; k < vectors; ++k) {
		v[k] = _mm256_loadu_pd(a + 4 * k);
		x[k] = _mm256_andnot_pd(sign, v[k]);
		near &= _mm256_movemask_pd(_mm256_and_pd(
		    _mm256_cmp_pd(x[k], _mm256_set1_pd(near_one_low),
		                  _CMP_GE_OQ),
		    _mm256_cmp_pd(x[k], _mm256_set1_pd(near_one_high),
		                  _CMP_LE_OQ)));
	}
	if (near != 15)
		return false;
	for (std::size_t k = 0; k < vectors; ++k) {
		g[k] = first_guess(x[k], 0.125, 8.0);
		going[k] = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
	}
	lockstep_passes<true>(g, x, going, false);
	/* The root takes the argument's sign, as the negation gives it. */
	for (std::size_t k = 0; k < vectors; ++k)
		_mm256_storeu_pd(root + 4 * k,
		                 _mm256_or_pd(g[k], _mm256_and_pd(sign, v[k])));
	return true;
}

/* 2e - ea - 56 from the biased exponent fields of the estimate and the
 * argument, both positive and normal (sqrt_start's `last`, times two), and
 * the lanes where it asks for a jump: still going, and at least 2. */
TAVO_AVX2 __m256i jump_room(__m256d g, __m256d x, __m256d going, __m256i &last)
{
	__m256i eg = _mm256_srli_epi64(_mm256_castpd_si256(g), 52);
	__m256i ex = _mm256_srli_epi64(_mm256_castpd_si256(x), 52);
	__m256i twice =
	    _mm256_sub_epi64(_mm256_sub_epi64(_mm256_add_epi64(eg, eg), ex),
	                     _mm256_set1_epi64x(1023 + 56));
	__m256i can =
	    _mm256_and_si256(_mm256_castpd_si256(going),
	                     _mm256_cmpgt_epi64(twice, _mm256_set1_epi64x(1)));
	/* Lanes without a jump take last = 0. */
	last = _mm256_and_si256(can, _mm256_srli_epi64(twice, 1));
	return can;
}

/* sqrt_start's jump, rounding to nearest or upward: `last` halvings if the
 * last of them is one. */
TAVO_AVX2 __m256d jump(__m256d g, __m256d x, __m256i can, __m256i last)
{
	/* 2^-last, exactly: last <= 506. */
	__m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(
	    _mm256_sub_epi64(_mm256_set1_epi64x(1023), last), 52));
	__m256d g_last = _mm256_mul_pd(g, scale);
	__m256d halving =
	    _mm256_cmp_pd(_mm256_sub_pd(g_last, _mm256_div_pd(x, g_last)),
	                  g_last, _CMP_EQ_OQ);
	__m256d ok = _mm256_and_pd(_mm256_castsi256_pd(can), halving);
	return _mm256_blendv_pd(g, _mm256_mul_pd(g_last, _mm256_set1_pd(0.5)),
	                        ok);
}

/* v * (2^52 - 1), modulo 2^64 as in sqrt_downward_passes. */
TAVO_AVX2 __m256i times_step_less_one(__m256i v)
{
	return _mm256_sub_epi64(_mm256_slli_epi64(v, 52), v);
}

/* is_below, lane by lane. */
TAVO_AVX2 __m256i lanes_below(__m256d x, __m256d g)
{
	return _mm256_cmpeq_epi64(
	    _mm256_castpd_si256(x),
	    _mm256_sub_epi64(_mm256_castpd_si256(g), _mm256_set1_epi64x(1)));
}

/* sqrt_downward_passes (roots.cpp) on four bit patterns. */
TAVO_AVX2 __m256i downward_halvings(__m256i b, __m256i n)
{
	const __m256i step = _mm256_set1_epi64x(1ll << 52);
	__m256i fraction =
	    _mm256_and_si256(b, _mm256_sub_epi64(step, _mm256_set1_epi64x(1)));
	__m256i to_power = _mm256_sub_epi64(step, fraction);
	__m256i power = _mm256_cmpeq_epi64(fraction, _mm256_setzero_si256());
	/* Short of the power of two: n steps of 2^52 - 1. */
	__m256i before =
	    _mm256_andnot_si256(power, _mm256_cmpgt_epi64(to_power, n));
	__m256i short_of = _mm256_sub_epi64(b, times_step_less_one(n));
	/* Past it (or from it): to the power, then halvings. */
	__m256i to = _mm256_andnot_si256(power, to_power);
	__m256i past =
	    _mm256_sub_epi64(_mm256_sub_epi64(b, times_step_less_one(to)),
	                     _mm256_slli_epi64(_mm256_sub_epi64(n, to), 52));
	return _mm256_blendv_epi8(past, short_of, before);
}

/* sqrt_start's jump, rounding downward or toward zero: checked at the
 * first and the last pass of the run. */
TAVO_AVX2 __m256d jump_downward(__m256d g, __m256d x, __m256i can, __m256i last)
{
	const __m256i one_pass = _mm256_set1_epi64x(1);
	__m256d g_last = _mm256_castsi256_pd(
	    downward_halvings(_mm256_castpd_si256(g), last));
	__m256i ok = _mm256_and_si256(
	    can,
	    _mm256_and_si256(
	        lanes_below(_mm256_sub_pd(g, _mm256_div_pd(x, g)), g),
	        lanes_below(_mm256_sub_pd(g_last, _mm256_div_pd(x, g_last)),
	                    g_last)));
	__m256d after = _mm256_castsi256_pd(
	    downward_halvings(_mm256_castpd_si256(g_last), one_pass));
	return _mm256_blendv_pd(g, after, _mm256_castsi256_pd(ok));
}

/*
 * The square roots straight from the arguments, `wide` at a time: the first
 * pass, the jump over the far passes and the full passes of _TavoSquareRoot,
 * lane by lane with the scalar operations (the exponents and the downward
 * closed form on the bit patterns, in 64-bit integer lanes).  Lanes of
 * other arguments hold g = x = 1 and give the argument back.  As in
 * sqrt_start, the direction is asked only when some lane has a jump to make.
 */
TAVO_AVX2 bool square_lanes(std::size_t n, const double *a, double *root)
{
	static_assert(wide <= 32, "a bit a lane in `mask`");
	const __m256d one = _mm256_set1_pd(1.0);
	bool all_taken = true;
	for (std::size_t first = 0; first < n; first += wide) {
		std::size_t m = std::min(wide, n - first);
		/* Absent lanes hold 0, which no lane takes. */
		alignas(32) double in[wide];
		for (std::size_t l = 0; l < wide; ++l)
			in[l] = l < m ? a[first + l] : 0.0;
		__m256d ordinary[vectors], x[vectors], g[vectors],
		    going[vectors];
		for (std::size_t k = 0; k < vectors; ++k) {
			__m256d v = _mm256_load_pd(in + 4 * k);
			ordinary[k] = positive_normal(v);
			x[k] = _mm256_blendv_pd(one, v, ordinary[k]);
			g[k] = _mm256_blendv_pd(
			    one, first_guess(x[k], 0.25, 4.0), ordinary[k]);
			going[k] = ordinary[k];
		}
		/* The first pass, then the jump where there is one to make. */
		lockstep_passes<false>(g, x, going, true);
		{
			__m256i last[vectors], can[vectors];
			int any = 0;
			for (std::size_t k = 0; k < vectors; ++k) {
				can[k] =
				    jump_room(g[k], x[k], going[k], last[k]);
				any |= !_mm256_testz_si256(can[k], can[k]);
			}
			if (any) {
				const bool down = rounds_down();
				for (std::size_t k = 0; k < vectors; ++k)
					g[k] = down ? jump_downward(g[k], x[k],
					                            can[k],
					                            last[k])
					            : jump(g[k], x[k], can[k],
					                   last[k]);
			}
		}
		lockstep_passes<false>(g, x, going, false);
		/* Zeros and negatives (a quiet comparison) get +0, as the
		 * scalar function answers them; the other arguments that are
		 * not positive normal numbers themselves. */
		std::uint32_t mask = 0;
		for (std::size_t k = 0; k < vectors; ++k) {
			__m256d v = _mm256_load_pd(in + 4 * k);
			__m256d zero =
			    _mm256_cmp_pd(v, _mm256_setzero_pd(), _CMP_LE_OQ);
			g[k] = _mm256_blendv_pd(_mm256_andnot_pd(zero, v), g[k],
			                        ordinary[k]);
			mask |= static_cast<std::uint32_t>(_mm256_movemask_pd(
			            _mm256_or_pd(ordinary[k], zero)))
			        << (4 * k);
		}
		const std::uint32_t present = m == wide ? ~0u : (1u << m) - 1;
		all_taken &= (mask & present) == present;
		if (m == wide) {
			for (std::size_t k = 0; k < vectors; ++k)
				_mm256_storeu_pd(root + first + 4 * k, g[k]);
		} else {
			for (std::size_t k = 0; k < vectors; ++k)
				_mm256_store_pd(in + 4 * k, g[k]);
			for (std::size_t l = 0; l < m; ++l)
				root[first + l] = in[l];
		}
	}
	return all_taken;
}

TAVO_AVX2 void thirds(std::size_t n, const double *d, double *q, bool blind,
                      bool rounding_down)
{
	const __m256d lo =
	    _mm256_set1_pd(rounding_down ? third::lo_down : third::lo_up);
	std::size_t i = 0;
	for (; i + 4 <= n; i += 4) {
		__m256d v = _mm256_loadu_pd(d + i);
		_mm256_storeu_pd(q + i,
		                 blind ? third_positive(v, lo) : third(v));
	}
	for (; i < n; ++i) {
		alignas(32) double t[4] = {d[i], d[i], d[i], d[i]};
		__m256d v = _mm256_load_pd(t);
		_mm256_store_pd(t, blind ? third_positive(v, lo) : third(v));
		q[i] = t[0];
	}
}

} // namespace

extern const Kernel avx2_kernel = {
    .name = "avx2",
    .block = wide,
    .runs_here = has_avx2,
    .blind = blind,
    .cube_full = cube_full,
    .square_full = square_full,
    .cube_near_one = cube_near_one,
    .cube_mid = nullptr,
    .cube_far = nullptr,
    .square_lanes = square_lanes,
    .thirds = thirds,
    .thirds_from = least_normal,
};

} // namespace tavo

#else /* no AVX2 on this architecture */

namespace tavo
{
extern const Kernel avx2_kernel = absent_kernel("avx2");
} // namespace tavo

#endif
