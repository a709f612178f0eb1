// SPDX-License-Identifier: MIT
/*
 * The AVX-512 kernel: the passes of iteration.h in 512-bit vectors, eight
 * lanes to a vector, with mask registers for the lanes still going (the
 * words in lanes are in kernel_avx512.h).  Needs AVX-512 F (all it uses),
 * with the operating system saving the 512-bit state; elsewhere the kernel
 * says it does not run.  This file holds its full and blind passes and its
 * entry in the list; beyond the passes it takes over what the array code
 * does in scalar code elsewhere, where lanes pay:
 *   cube roots of magnitudes in [2^-20, 2^35) straight from the arguments,
 *     sorted by the full passes they have left, each sorted group starting
 *     with the passes all its lanes surely make, untested, and the far
 *     cube-root jobs' first pass, stop test and plan
 *     (kernel_avx512_cube.cpp);
 *   square roots of blocks of positive normal numbers as they lie, and of
 *     mixed blocks packed into full groups (kernel_avx512_square.cpp).
 * Each says there why it keeps the scalar function's operations.
 */

#include "kernel_avx512.h"

#include "plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef TAVO_AVX512

namespace tavo::avx512
{
namespace
{

/* Vectors run side by side by the blind passes, whose four dependent
 * operations have no divide: 16, in half of the 32 registers. */
constexpr std::size_t blind_vectors = 16;

bool has_avx512()
{
	/* GCC's and clang's checks include the operating system's saving of
	 * the 512-bit registers (XCR0). */
	return __builtin_cpu_supports("avx512f");
}

/* Gathers the estimates and arguments of up to `wide` jobs listed in `o`
 * into vectors; absent or finished jobs' lanes are not going, at
 * g = x = 1.  (AVX-512's gathers measured no faster here.) */
TAVO_AVX512_INLINE void load_jobs(const Job *jobs, const std::uint16_t *o,
                                  std::size_t m, __m512d *g, __m512d *x,
                                  __mmask8 *going)
{
	alignas(64) double tg[wide], tx[wide];
	for (std::size_t k = 0; k < vectors; ++k)
		going[k] = 0;
	for (std::size_t l = 0; l < wide; ++l) {
		bool on = lane_going(jobs, o, m, l);
		tg[l] = on ? jobs[o[l]].g : 1.0;
		tx[l] = on ? jobs[o[l]].x : 1.0;
		going[l / 8] = static_cast<__mmask8>(going[l / 8] |
		                                     (on ? 1u << (l % 8) : 0u));
	}
	for (std::size_t k = 0; k < vectors; ++k) {
		g[k] = _mm512_load_pd(tg + 8 * k);
		x[k] = _mm512_load_pd(tx + 8 * k);
	}
}

template <bool cube>
TAVO_AVX512 void full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	for (std::size_t first = 0; first < n; first += wide) {
		std::size_t m = std::min(wide, n - first);
		const std::uint16_t *o = order + first;
		__m512d g[vectors], x[vectors];
		__mmask8 going[vectors];
		load_jobs(jobs, o, m, g, x, going);
		lockstep_passes<cube>(g, x, going, false);
		alignas(64) double t[wide];
		for (std::size_t k = 0; k < vectors; ++k)
			_mm512_store_pd(t + 8 * k, g[k]);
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
 * Blind passes s = from .. until - 1 of the first `live` vectors, where
 * `until` is the largest count of vector live - 1: every lane before it
 * has a count at least as large (they are sorted by decreasing count), so
 * only that vector's lanes are masked, each making pass s while its count
 * (in `last_count`) exceeds s and keeping its estimate past it (the
 * comparison is on integers; the arithmetic runs in every lane, on
 * estimates that stay normal, above 2^-1000, as a run leaves them).  p(g),
 * the double below g for a lane that lands below, is g less `below` (1 or
 * 0) on the bit pattern, where any lane of the group lands below.
 */
template <std::size_t group, bool any_below>
TAVO_AVX512_INLINE void blind_passes(__m512d *g, const std::int64_t *below,
                                     __m512i last_count, std::size_t live,
                                     int from, int until)
{
	for (int s = from; s < until; ++s) {
		const __mmask8 last_making =
		    _mm512_cmpgt_epi64_mask(last_count, _mm512_set1_epi64(s));
#pragma GCC unroll 16
		for (std::size_t k = 0; k < group; ++k) {
			if (k >= live)
				break;
			__m512d p = g[k];
			if (any_below)
				p = _mm512_castsi512_pd(_mm512_sub_epi64(
				    _mm512_castpd_si512(g[k]),
				    _mm512_load_si512(below + 8 * k)));
			__mmask8 making = k + 1 == live ? last_making : 0xff;
			g[k] = _mm512_mask_sub_pd(g[k], making, g[k], third(p));
		}
	}
}

/*
 * The blind passes of the jobs in `order`, by decreasing count, `group`
 * vectors at a time: each lane makes its own count of passes.  The group
 * runs in stretches, each up to the largest count of the last vector still
 * going, which then leaves the loop: the vectors finish last to first.  So
 * the loop is left once a vector rather than once a lane, and runs the
 * vectors still going side by side.  Never inlined: a call of a few jobs
 * (a short array's) takes the frame of a small group.
 */
template <std::size_t group>
[[gnu::noinline]] TAVO_AVX512 void
blind_groups(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	for (std::size_t first = 0; first < n; first += 8 * group) {
		std::size_t m = std::min(8 * group, n - first);
		const std::uint16_t *o = order + first;
		alignas(64) double buf[8];
		alignas(64) std::int64_t below[8 * group], count[8];
		bool any_below = false;
		__m512d g[group];
		/* Absent lanes: g = 1, no pass. */
		for (std::size_t k = 0; k < group; ++k) {
			for (std::size_t i = 0; i < 8; ++i) {
				std::size_t l = 8 * k + i;
				bool in = l < m;
				buf[i] = in ? jobs[o[l]].g : 1.0;
				below[l] = in && jobs[o[l]].lands_below;
				any_below |= below[l] != 0;
			}
			g[k] = _mm512_load_pd(buf);
		}
		int done = 0;
		for (std::size_t live = (m + 7) / 8; live > 0; --live) {
			const std::size_t v = 8 * (live - 1);
			for (std::size_t i = 0; i < 8; ++i)
				count[i] = v + i < m ? jobs[o[v + i]].blind : 0;
			const int until = static_cast<int>(count[0]);
			const __m512i last_count = _mm512_load_si512(count);
			if (any_below)
				blind_passes<group, true>(g, below, last_count,
				                          live, done, until);
			else
				blind_passes<group, false>(g, below, last_count,
				                           live, done, until);
			done = std::max(done, until);
		}
		for (std::size_t k = 0; 8 * k < m; ++k) {
			_mm512_store_pd(buf, g[k]);
			for (std::size_t i = 0; i < 8 && 8 * k + i < m; ++i)
				jobs[o[8 * k + i]].g = buf[i];
		}
	}
}

TAVO_AVX512 void blind(Job *jobs, const std::uint16_t *order, std::size_t n,
                       bool)
{
	/* A short array's chunk holds at most 32 jobs: 4 vectors. */
	if (n <= 32)
		blind_groups<4>(jobs, order, n);
	else
		blind_groups<blind_vectors>(jobs, order, n);
}

TAVO_AVX512 void thirds(std::size_t n, const double *d, double *q, bool, bool)
{
	for (std::size_t i = 0; i < n; i += 8) {
		__mmask8 present = lanes_held(n - i, 0);
		_mm512_mask_storeu_pd(
		    q + i, present,
		    third(_mm512_maskz_loadu_pd(present, d + i)));
	}
}

} // namespace
} // namespace tavo::avx512

namespace tavo
{

extern const Kernel avx512_kernel = {
    .name = "avx512",
    .block = avx512::wide,
    .runs_here = avx512::has_avx512,
    .blind = avx512::blind,
    .cube_full = avx512::cube_full,
    .square_full = avx512::square_full,
    .cube_near_one = avx512::cube_near_one,
    .cube_mid = avx512::cube_mid,
    .cube_far = avx512::cube_far,
    .square_lanes = avx512::square_lanes,
    .thirds = avx512::thirds,
    .thirds_from = third::least_blind_dividend,
};

} // namespace tavo

#else /* no AVX-512 on this architecture */

namespace tavo
{
extern const Kernel avx512_kernel = absent_kernel("avx512");
} // namespace tavo

#endif
