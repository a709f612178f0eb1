// SPDX-License-Identifier: MIT
/*
 * The lanes' full and blind passes of the cube-root jobs the frame makes
 * (chunks.h: cube_full, blind), and the division by 3 they make, over a
 * set of words W (lanes.h).
 */
#ifndef TAVO_LANES_PASSES_H
#define TAVO_LANES_PASSES_H

#include "job.h"
#include "lanes.h"
#include "lanes_sure.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace tavo::lanes
{
namespace
{

/* Gathers the estimates and arguments of up to `wide<W>` jobs listed in `o`
 * into vectors, one vector at a time through a buffer of its lanes (a
 * frame the size of one vector, not of the group's); absent or finished
 * jobs' lanes are not going, at g = x = 1.  (AVX-512's gathers measured no
 * faster here.) */
template <class W>
TAVO_LANES_INLINE void load_jobs(const Job *jobs, const std::uint16_t *o,
                                 std::size_t m, typename W::D *g,
                                 typename W::D *x, typename W::M *going)
{
	for (std::size_t k = 0; k < vectors<W>; ++k) {
		alignas(64) double tg[8], tx[8];
		unsigned on_lanes = 0;
		for (std::size_t i = 0; i < 8; ++i) {
			std::size_t l = 8 * k + i;
			bool on = lane_going(jobs, o, m, l);
			tg[i] = on ? jobs[o[l]].g : 1.0;
			tx[i] = on ? jobs[o[l]].x : 1.0;
			on_lanes |= on ? 1u << i : 0u;
		}
		going[k] = W::mask_of(on_lanes);
		g[k] = W::load(tg);
		x[k] = W::load(tx);
	}
}

/* The estimates of the lanes back into the jobs, vector by vector. */
template <class W>
TAVO_LANES_INLINE void store_jobs(Job *jobs, const std::uint16_t *o,
                                  std::size_t m, const typename W::D *g)
{
	for (std::size_t k = 0; 8 * k < m; ++k) {
		alignas(64) double t[8];
		W::store(t, g[k]);
		keep_estimates(jobs, o + 8 * k,
		               std::min<std::size_t>(8, m - 8 * k), t);
	}
}

template <class W, bool cube>
TAVO_LANES_ALIGNED TAVO_LANES void full(Job *jobs, const std::uint16_t *order,
                                        std::size_t n)
{
	for (std::size_t first = 0; first < n; first += wide<W>) {
		std::size_t m = std::min(wide<W>, n - first);
		const std::uint16_t *o = order + first;
		typename W::D g[vectors<W>], x[vectors<W>];
		typename W::M going[vectors<W>];
		load_jobs<W>(jobs, o, m, g, x, going);
		if constexpr (cube && far_untested<W>)
			if (!far_sure_start<W>(g, x, going))
				load_jobs<W>(jobs, o, m, g, x, going);
		lockstep_passes<W, cube>(g, x, going, false);
		store_jobs<W>(jobs, o, m, g);
	}
}

template <class W>
TAVO_LANES_ALIGNED TAVO_LANES void
cube_full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	if (n > 0)
		in_mode<W>([&]<class V>() TAVO_LANES_LAMBDA {
			full<V, true>(jobs, order, n);
		});
}

/*
 * Rounding down, the passes whose quotient underflows to zero left after a
 * run of them, as plan_blind makes a job's (plan.cpp), for the n
 * jobs listed, `wide` lanes at a time: at most bridge_passes each, a job's
 * passes going on while g - x/(g*g) is g, each g - g/3 (W::third, the
 * divide's bits; g is below 2^1021, as (A) of third.h needs).  A lane that
 * has left keeps its estimate and repeats the quotient of its last check,
 * which raised its flags already, and divides +0 by 3 (exact) in place of
 * its estimate; absent lanes hold g = x = 1, exact.
 */
template <class W>
TAVO_LANES_ALIGNED TAVO_LANES void
zero_quotients(Job *jobs, const std::uint16_t *list, std::size_t n)
{
	using D = typename W::D;
	using M = typename W::M;
	for (std::size_t first = 0; first < n; first += wide<W>) {
		std::size_t m = std::min(wide<W>, n - first);
		const std::uint16_t *o = list + first;
		D g[vectors<W>], x[vectors<W>];
		M on[vectors<W>];
		load_jobs<W>(jobs, o, m, g, x, on);
		for (int k = 0; k < plan::bridge_passes; ++k) {
			M any = W::mask_of(0);
			TAVO_LANES_UNROLL(8)
			for (std::size_t v = 0; v < vectors<W>; ++v) {
				D q = W::div(x[v], W::mul(g[v], g[v]));
				on[v] =
				    W::mask_eq(on[v], W::sub(g[v], q), g[v]);
				g[v] = W::sub(
				    g[v], W::third(W::maskz_mov(on[v], g[v])));
				any = any | on[v];
			}
			trace_round<W>(on);
			if (!W::any(any))
				break;
		}
		store_jobs<W>(jobs, o, m, g);
	}
}

/* p / 3 as a blind pass divides, for p the estimate e or the double below
 * it: by the words' third_positive_from where they have one (which may
 * take from e what it needs of p, off the subtraction that made p), else
 * third_positive. */
template <class W>
TAVO_LANES_INLINE typename W::D
blind_third(const typename W::D &p, const typename W::D &e, bool rounding_down)
{
	if constexpr (requires { W::third_positive_from(p, e, rounding_down); })
		return W::third_positive_from(p, e, rounding_down);
	else
		return W::third_positive(p, rounding_down);
}

/*
 * The blind passes of the first `live` vectors from pass `done` on, until
 * the last of them has made its lanes' counts (`count`, 8 of them): every
 * lane of the vectors before it has a count at least as large (they are
 * sorted by decreasing count), and so makes each pass.  Only the last
 * vector's lanes are masked: it runs in stretches, one up to each of its
 * lanes' counts, from the least, with the lanes of a larger count making
 * the stretch and the others keeping their estimates (the arithmetic runs
 * in every lane, on estimates that stay normal, above 2^-1000, as a run
 * leaves them, so that p/3 is finite in every lane, as W::sub_where may
 * need).  A stretch's mask is fixed, so nothing but the passes runs
 * in its loop, on vectors that stay in registers (`live` is a constant and
 * the loop over them unrolls whole; a copy of them in the frame took
 * 0.8 KB of stack and gained nothing).  p(g), the double below g for a lane
 * that lands below, is g less 1 on the bit pattern: in every lane where
 * all of the group's lanes land below (`all`; a lane that makes no pass
 * discards what it computes), else less `below` (1 or 0, a byte a lane,
 * widened each pass) where any lane of the group lands below (`mixed`).
 */
enum class Below { none, all, mixed };

template <class W, std::size_t live, Below kind>
TAVO_LANES_INLINE void blind_passes(typename W::D *g, const std::uint8_t *below,
                                    const int *count, int &done,
                                    bool rounding_down)
{
	using D = typename W::D;
	for (unsigned lane = 8; lane-- > 0;) {
		const int until = count[lane];
		if (until <= done)
			continue;
		const typename W::M making = W::first(lane + 1);
		for (int s = done; s < until; ++s) {
			TAVO_LANES_UNROLL(16)
			for (std::size_t k = 0; k < live; ++k) {
				D p = g[k];
				if (kind == Below::all)
					p = W::as_double(W::isub(
					    W::as_int(g[k]), W::iset(1)));
				if (kind == Below::mixed)
					p = W::as_double(
					    W::isub(W::as_int(g[k]),
					            W::load_u8(below + 8 * k)));
				D q = blind_third<W>(p, g[k], rounding_down);
				g[k] = k + 1 < live
				           ? W::sub(g[k], q)
				           : W::sub_where(making, g[k], q);
			}
		}
		done = until;
	}
}

/* blind_passes for the count of vectors live, 1 <= live <= group. */
template <class W, Below kind, std::size_t... counts>
TAVO_LANES_INLINE void blind_vector(std::index_sequence<counts...>,
                                    std::size_t live, typename W::D *g,
                                    const std::uint8_t *below, const int *count,
                                    int &done, bool rounding_down)
{
	(void)((live == counts + 1 &&
	        (blind_passes<W, counts + 1, kind>(g, below, count, done,
	                                           rounding_down),
	         true)) ||
	       ...);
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

template <class W, std::size_t group, Below kind>
TAVO_LANES_LOOPS TAVO_LANES void
blind_groups(Job *jobs, const std::uint16_t *order, std::size_t n, bool down)
{
	for (std::size_t first = 0; first < n; first += 8 * group) {
		std::size_t m = std::min(8 * group, n - first);
		const std::uint16_t *o = order + first;
		alignas(64) double buf[8];
		/* Bytes, widened in the loop: a small frame. */
		alignas(8)
		    std::uint8_t below[kind == Below::mixed ? 8 * group : 8];
		bool any_below = false;
		typename W::D g[group];
		/* Absent lanes: g = 1, no pass. */
		for (std::size_t k = 0; k < group; ++k) {
			for (std::size_t i = 0; i < 8; ++i) {
				std::size_t l = 8 * k + i;
				bool in = l < m;
				buf[i] = in ? jobs[o[l]].g : 1.0;
				if (kind == Below::mixed) {
					below[l] = in && jobs[o[l]].lands_below;
					any_below |= below[l] != 0;
				}
			}
			g[k] = W::load(buf);
		}
		/* The vectors end last to first. */
		int done = 0;
		for (std::size_t live = (m + 7) / 8; live > 0; --live) {
			const std::size_t v = 8 * (live - 1);
			int count[8];
			for (std::size_t i = 0; i < 8; ++i)
				count[i] = v + i < m ? jobs[o[v + i]].blind : 0;
			if (kind == Below::mixed && any_below)
				blind_vector<W, Below::mixed>(
				    std::make_index_sequence<group>(), live, g,
				    below, count, done, down);
			else if (kind == Below::mixed)
				blind_vector<W, Below::none>(
				    std::make_index_sequence<group>(), live, g,
				    below, count, done, down);
			else
				blind_vector<W, kind>(
				    std::make_index_sequence<group>(), live, g,
				    below, count, done, down);
		}
		for (std::size_t k = 0; 8 * k < m; ++k) {
			W::store(buf, g[k]);
			for (std::size_t i = 0; i < 8 && 8 * k + i < m; ++i)
				jobs[o[8 * k + i]].g = buf[i];
		}
	}
}

/* The jobs of one kind of run, in groups of `vectors`; those of a short
 * array's chunk, at most 32 jobs, in groups of 4 vectors. */
template <class W, Below kind, std::size_t vectors>
TAVO_LANES_INLINE void blind_part(Job *jobs, const std::uint16_t *order,
                                  std::size_t n, bool rounding_down)
{
	if (n == 0)
		return;
	if (n <= 32)
		blind_groups<W, 4, kind>(jobs, order, n, rounding_down);
	else
		blind_groups<W, vectors, kind>(jobs, order, n, rounding_down);
}

/*
 * Rounding down, where the words name blind_vectors_below (AVX2: the
 * steps below and the estimate's scaling take registers of their own, so
 * fewer vectors fit), the jobs that land below run apart from the others,
 * each kind in groups of its own size: the list split in two, each part
 * still by decreasing count.  A short array's jobs, at most 32, run mixed,
 * with no buffer for the split on its small stack.
 */
template <class W>
TAVO_LANES_LOOPS TAVO_LANES void
blind_split(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	std::uint16_t split[512];
	std::size_t same = 0, below = n;
	for (std::size_t b = n; b-- > 0;) {
		std::uint16_t k = order[b];
		if (jobs[k].lands_below)
			split[--below] = k;
	}
	for (std::size_t b = 0; b < n; ++b)
		if (!jobs[order[b]].lands_below)
			split[same++] = order[b];
	blind_part<W, Below::none, W::blind_vectors>(jobs, split, same, true);
	blind_part<W, Below::all, W::blind_vectors_below>(jobs, split + same,
	                                                  n - same, true);
}

/* Elsewhere, and in any mode for other words, a group whose lanes include
 * one that lands below makes every lane's step. */
template <class W>
TAVO_LANES_ALIGNED TAVO_LANES void blind(Job *jobs, const std::uint16_t *order,
                                         std::size_t n, bool rounding_down)
{
	if constexpr (requires { W::blind_vectors_below; }) {
		if (!rounding_down)
			blind_part<W, Below::none, W::blind_vectors>(
			    jobs, order, n, false);
		else if (n > 32)
			blind_split<W>(jobs, order, n);
		else
			blind_groups<W, 4, Below::mixed>(jobs, order, n, true);
	} else {
		blind_part<W, Below::mixed, W::blind_vectors>(jobs, order, n,
		                                              rounding_down);
	}
}

/* q[i] = d[i] / 3 as the passes compute it: W::third (the cube roots'
 * full passes, rounding to nearest, W::third_nearest where the words have
 * it), or with `blind` as the blind passes divide (blind_third), rounding
 * down both from d's own estimate and from the double above it, a NaN
 * where the two differ. */
template <class W>
TAVO_LANES void thirds(std::size_t n, const double *d, double *q, bool blind,
                       bool rounding_down)
{
	bool nearest = false;
	if constexpr (W::has_third_nearest)
		nearest = !blind && rounds_to_nearest();
	for (std::size_t i = 0; i < n; i += 8) {
		typename W::M present = lanes_held<W>(n - i, 0);
		typename W::D v = W::maskz_loadu(present, d + i);
		typename W::D t =
		    blind ? blind_third<W>(v, v, rounding_down) : W::third(v);
		if (blind && rounding_down) {
			typename W::D above =
			    W::as_double(W::iadd(W::as_int(v), W::iset(1)));
			typename W::D from_above =
			    blind_third<W>(v, above, rounding_down);
			t = W::blend(W::mask_eq(present, t, from_above),
			             W::set(__builtin_nan("")), t);
		}
		if constexpr (W::has_third_nearest)
			if (nearest)
				t = W::third_nearest(v);
		W::mask_storeu(q + i, present, t);
	}
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_PASSES_H */
