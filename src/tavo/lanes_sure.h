// SPDX-License-Identifier: MIT
/*
 * The passes every lane of a group surely makes, made untested
 * (sure_passes), and the counts of passes left that tell how many they are,
 * from the plan's fixed-point logarithms (plan.h) in 64-bit lanes, over a
 * set of words W (lanes.h): for the cube roots' groups straight from the
 * arguments (lanes_cube.h) and the far jobs' full passes (lanes_passes.h).
 */
#ifndef TAVO_LANES_SURE_H
#define TAVO_LANES_SURE_H

#include "groups.h"
#include "lanes.h"
#include "plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavo::lanes
{
namespace
{

/*
 * `rounds` cube-root passes in every lane with no stop test and no mask,
 * as lockstep_passes makes them.  They are the lanes' own passes if every
 * stop test of the lanes `in` asked for another, and then true; false when
 * some lane's ended among them (or met a NaN), and the caller starts the
 * group over.  A lane not in `in` holds g = x = 1, whose passes are exact.
 * The loop carries no mask from pass to pass, so that the divides follow
 * each other as fast as the divider takes them.  The stop test of a lane
 * in `in` is another_pass_lanes's, |delta| >= g * 2^-52; a lane not in it
 * compares its delta, 0, with g * 0 = 0 instead, which asks for another
 * pass, so that the tests of every lane and pass meet in one AND each,
 * with no mask of `in` (AVX2: 1.02 times as fast on [1e-6, 1e6]).
 */
template <class W, bool first, std::size_t V>
TAVO_LANES_INLINE void sure_round(typename W::D *g, const typename W::D *x,
                                  const typename W::D *scale,
                                  typename W::M &going)
{
	TAVO_LANES_UNROLL(16)
	for (std::size_t k = 0; k < V; ++k) {
		typename W::D delta;
		if constexpr (!first && has_third_above<W>)
			delta = W::third_above(
			    W::sub(g[k], W::div(x[k], W::mul(g[k], g[k]))));
		else
			delta = pass_delta<W, true>(g[k], x[k]);
		typename W::D next = W::sub(g[k], delta);
		going = going & W::ge(first ? W::abs(delta) : delta,
		                      W::mul(next, scale[k]));
		g[k] = next;
	}
}

/* The traced build may add passes to the `rounds` (to make them overshoot,
 * as the work tests do), and traces the passes made untested and the
 * groups that start over. */
template <class W, std::size_t V = vectors<W>>
TAVO_LANES_INLINE bool sure_passes(typename W::D *g, const typename W::D *x,
                                   const typename W::M *in, int rounds)
{
#ifdef TAVO_TRACED
	rounds += trace::extra_sure_passes();
	long held = 0;
	for (std::size_t k = 0; k < V; ++k)
		held += W::popcount(in[k]);
	TAVO_TRACE(untested, rounds * held, static_cast<double>(rounds));
#endif
	typename W::D scale[V];
	for (std::size_t k = 0; k < V; ++k)
		scale[k] = W::blend(in[k], W::zero(), W::set(eps));
	typename W::M going = W::mask_of(0xff);
	/* After the first pass every estimate lies above the root (the mean
	 * of g, g and x / g^2 is at least the root), and its delta is
	 * positive: the later passes compare delta itself, with no |.|.  One
	 * that were negative after all would fail the test so ordered, and
	 * the group would start over: a test made stricter, never a pass
	 * made that the iteration would not make.  So the later passes may
	 * divide by 3 as for d > 0 (W::third_above, where the words have one,
	 * the directed modes' (B) with no choice by sign): a d <= 0 still
	 * gives a delta <= 0 ((B) of d < 0 is a sum of two negatives), which
	 * fails the test and starts the group over. */
	for (int r = 0; r < rounds; ++r) {
		trace_round<W, V>(in);
		if (r == 0)
			sure_round<W, true, V>(g, x, scale, going);
		else
			sure_round<W, false, V>(g, x, scale, going);
	}
	if (W::mask_bits(going) == 0xff)
		return true;
	TAVO_TRACE(redo, 0, 0.0);
	return false;
}

/* The least and the greatest of the eight lanes of v. */
template <class W>
TAVO_LANES_INLINE std::int64_t least_lane(const typename W::I &v)
{
	alignas(64) std::int64_t l[8];
	W::istore(l, v);
	return *std::min_element(l, l + 8);
}
template <class W>
TAVO_LANES_INLINE std::int64_t greatest_lane(const typename W::I &v)
{
	alignas(64) std::int64_t l[8];
	W::istore(l, v);
	return *std::max_element(l, l + 8);
}

/* v / d for 0 <= v < 2^20 and d = 150, 225 or 450, as (v * M) >> 39 with
 * M = ceil(2^39 / d) < 2^32: exact while v (M d - 2^39) < 2^39, and
 * M d - 2^39 is 112, 37 and 262. */
template <class W, int d>
TAVO_LANES_INLINE typename W::I divide_small(const typename W::I &v)
{
	static_assert(d == 150 || d == 225 || d == 450);
	constexpr long long m = ((1ll << 39) + d - 1) / d;
	static_assert(m < (1ll << 32) && (m * d - (1ll << 39)) < (1ll << 19));
	return W::template shr<39>(W::mul_low32(v, W::iset(m)));
}

/* 128 log2(g^3 / x) from the fixed-point logarithms, as cube_over_x
 * (plan.h), lane by lane. */
template <class W>
TAVO_LANES_INLINE typename W::I cube_over_x(const typename W::I &lg,
                                            const typename W::I &lx)
{
	using namespace plan;
	return W::isub(W::isub(W::iadd(lg, W::iadd(lg, lg)), lx),
	               W::iset(2 * 1023 * fixed));
}

/* log2_fixed (plan.h) of positive normal numbers. */
template <class W>
TAVO_LANES_INLINE typename W::I log2_fixed(const typename W::D &v)
{
	return W::template shr<45>(W::as_int(v));
}

/* The work full_pairs_left (groups.h) counts from r = cube_over_x: r itself,
 * or, from an estimate below the root, what the first pass throws it to;
 * chosen with no branch, lane by lane. */
template <class W>
TAVO_LANES_INLINE typename W::I work_left(const typename W::I &r)
{
	using namespace plan;
	typename W::I from_below =
	    W::imax(W::isub(W::iset(-log2_27), W::iadd(r, r)), W::izero());
	return W::mask_imov(r, W::ilt(r, W::izero()), from_below);
}

/* The full passes left of the lanes of g and x, positive normal, as
 * full_pairs_left estimates them but counted in single passes.  Their
 * logarithms lie in [128, 2047 * 128), so r = cube_over_x lies in
 * (-2 * 2047 * 128, 2 * 2047 * 128) and the work in [0, 2^20), as
 * divide_small needs: at most -2 r - 608 < 4 * 2047 * 128 - 608. */
template <class W>
TAVO_LANES_INLINE typename W::I passes_class(const typename W::D &g,
                                             const typename W::D &x)
{
	return divide_small<W, plan::cube_drop>(
	    work_left<W>(cube_over_x<W>(log2_fixed<W>(g), log2_fixed<W>(x))));
}

/* Whether the far jobs' groups start untested: where the words ask for it
 * (W::untested_starts).  Elsewhere the test made in every pass cost no
 * more than the count (AVX2 and AVX-512 0.97 to 1.02 times as fast with
 * it, SSE2 0.98 to 1.02, on [1e-300, 1e300]). */
template <class W> inline constexpr bool far_untested = requires
{
	requires W::untested_starts;
};

/*
 * The start of a group of far jobs' full passes: the untested passes that
 * all its lanes going surely make, from the least class c among them
 * (passes_class).  From an estimate above the root, after a first pass, a
 * class c >= 1 has c + 6 or c + 7 passes left, class 0 from 1 to 7
 * (measured on the literal iteration in every mode, 2 * 10^5 arguments
 * from 2^-500 to 2^1000 and every estimate of each): c + 5 passes, none
 * for class 0 (a tiny argument, scaled up, may make a job near its root). False
 * when a stop test ended among them after all: the caller starts the group over
 * from its jobs' estimates, with every pass tested.
 */
template <class W>
TAVO_LANES_INLINE bool far_sure_start(typename W::D *g, const typename W::D *x,
                                      const typename W::M *going)
{
	constexpr std::int64_t none = std::int64_t{1} << 40;
	typename W::I least = W::iset(none);
	for (std::size_t k = 0; k < vectors<W>; ++k)
		least = W::imin(least, W::iblend(going[k], W::iset(none),
		                                 passes_class<W>(g[k], x[k])));
	const std::int64_t c = least_lane<W>(least);
	if (c == 0 || c == none)
		return true;
	return sure_passes<W>(g, x, going, static_cast<int>(c) + 5);
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_SURE_H */
