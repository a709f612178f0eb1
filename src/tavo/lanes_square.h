// SPDX-License-Identifier: MIT
/*
 * The lanes' square roots, straight from the arguments, over a set of words
 * W (lanes.h): the first pass, the jump over the far passes (sqrt_start)
 * and the full passes of _TavoSquareRoot in lanes, zeros and negatives
 * answered +0, and the positive arguments of mixed blocks packed into full
 * groups.
 */
#ifndef TAVO_LANES_SQUARE_H
#define TAVO_LANES_SQUARE_H

#include "lanes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavo::lanes
{
namespace
{

/* Vectors a group of a long array's square roots runs side by side: twice
 * the cube roots' `vectors` keeps the divider busier (measured 4 % faster
 * on [1e-300, 1e300] with AVX-512); arrays of at most 64 elements keep
 * `vectors`, so that their frame stays under the short arrays' bound. */
template <class W> inline constexpr std::size_t long_vectors = 2 * vectors<W>;

/* sqrt_start's `last`, times two, from the biased exponent fields of the
 * estimate and the argument, both positive and normal, and the lanes where
 * it asks for a jump: still going, and at least 2. */
template <class W>
TAVO_LANES_INLINE typename W::M
jump_room(const typename W::D &g, const typename W::D &x, typename W::M going,
          typename W::I &last)
{
	typename W::I eg = W::template shr<52>(W::as_int(g));
	typename W::I ex = W::template shr<52>(W::as_int(x));
	typename W::I twice =
	    W::isub(W::isub(W::iadd(eg, eg), ex), W::iset(1023 + 56));
	typename W::M can = W::mask_igt(going, twice, W::iset(1));
	/* Lanes without a jump take last = 0. */
	last = W::template maskz_shr<1>(can, twice);
	return can;
}

/* sqrt_start's jump, rounding to nearest or upward: `last` halvings if the
 * last of them is one. */
template <class W>
TAVO_LANES_INLINE typename W::D jump(const typename W::D &g,
                                     const typename W::D &x, typename W::M can,
                                     const typename W::I &last)
{
	/* 2^-last, exactly: last <= 506. */
	typename W::D scale =
	    W::as_double(W::template shl<52>(W::isub(W::iset(1023), last)));
	typename W::D g_last = W::mul(g, scale);
	typename W::M ok =
	    W::mask_eq(can, W::sub(g_last, W::div(x, g_last)), g_last);
	return W::mask_mov(g, ok, W::mul(g_last, W::set(0.5)));
}

/* v * (2^52 - 1), modulo 2^64 as in sqrt_downward_passes. */
template <class W>
TAVO_LANES_INLINE typename W::I times_step_less_one(const typename W::I &v)
{
	return W::isub(W::template shl<52>(v), v);
}

/* sqrt_downward_passes (roots.cpp) on the bit patterns. */
template <class W>
TAVO_LANES_INLINE typename W::I downward_halvings(const typename W::I &b,
                                                  const typename W::I &n)
{
	using I = typename W::I;
	using M = typename W::M;
	const I step = W::iset(1ll << 52);
	I fraction = W::iand(b, W::isub(step, W::iset(1)));
	M power = W::ieq(fraction, W::izero());
	/* The steps up to the power of two (none from it). */
	I to = W::maskz_imov(~power, W::isub(step, fraction));
	/* Short of the power of two: n steps of 2^52 - 1. */
	M before = ~power & W::igt(to, n);
	/* Past it (or from it): to the power, then halvings. */
	I past = W::isub(W::isub(b, times_step_less_one<W>(to)),
	                 W::template shl<52>(W::isub(n, to)));
	return W::iblend(before, past, W::isub(b, times_step_less_one<W>(n)));
}

/* sqrt_start's jump, rounding downward or toward zero: checked at the
 * first and the last pass of the run. */
template <class W>
TAVO_LANES_INLINE typename W::D
jump_downward(const typename W::D &g, const typename W::D &x, typename W::M can,
              const typename W::I &last)
{
	typename W::D g_last =
	    W::as_double(downward_halvings<W>(W::as_int(g), last));
	typename W::M ok = lanes_below<W>(can, W::sub(g, W::div(x, g)), g);
	ok = lanes_below<W>(ok, W::sub(g_last, W::div(x, g_last)), g_last);
	typename W::D after =
	    W::as_double(downward_halvings<W>(W::as_int(g_last), W::iset(1)));
	return W::mask_mov(g, ok, after);
}

/*
 * The square roots of up to 8 V positive normal arguments x, lanes
 * `going`, straight from the arguments: the first pass, the jump over the
 * far passes and the full passes of _TavoSquareRoot, lane by lane with the
 * scalar operations (the exponents and the downward closed form on the bit
 * patterns, in 64-bit integer lanes).  Lanes not going hold x = 1 and keep
 * g = 1; `going` is used up.  As in sqrt_start, the direction is asked only
 * when some lane has a jump to make, and a vector with none makes none.
 */
template <class W, std::size_t V>
TAVO_LANES_INLINE void square_group(const typename W::D *x, typename W::D *g,
                                    typename W::M *going)
{
	first_guesses<W, V>(x, going, 0.25, 4.0, g);
	/* The first pass, then the jump where there is one to make. */
	const bool more = lockstep_passes<W, false, V>(g, x, going, true);
	/* The direction is asked at the first vector that has a jump. */
	int down = -1;
	for (std::size_t k = 0; k < V; ++k) {
		typename W::I last;
		typename W::M can = jump_room<W>(g[k], x[k], going[k], last);
		if (!W::any(can))
			continue;
		if (down < 0)
			down = rounds_down();
		g[k] = down ? jump_downward<W>(g[k], x[k], can, last)
		            : jump<W>(g[k], x[k], can, last);
	}
	/* The full passes, where a lane still goes after the first (the jump
	 * leaves the lanes going as they were).  A round computes every lane,
	 * and a lane that stopped at its first pass computes another there,
	 * which the iteration does not make: its estimate is kept, but not its
	 * flags, and where every pass of every element was exact the array
	 * raised inexact where the scalar calls raise nothing (16 less two
	 * ulps: a/4, then a/g = 4, then 4 - 2^-51, all exact, and a pass more
	 * would not be).  Where some lane goes on, the passes it makes raise
	 * inexact in its own scalar call: no square root whose passes are all
	 * exact makes two or more, among the doubles within 40 ulps of every
	 * power of two and the integers below 2^21, in every mode. */
	if (more)
		lockstep_passes<W, false, V>(g, x, going, false);
}

/*
 * A full group, as all but a list's last are: plain loads and stores, and
 * masks of every lane made here, not from the count (GCC made those
 * through memory for AVX2, where the loads then waited on the stores: the
 * square roots on [0.5, 2] ran 1.4 times slower).
 */
template <class W, std::size_t V>
TAVO_LANES_LOOPS TAVO_LANES void square_full_group(const double *src,
                                                   double *dst)
{
	typename W::D x[V], g[V];
	typename W::M going[V];
	for (std::size_t k = 0; k < V; ++k) {
		going[k] = W::mask_of(0xff);
		x[k] = W::loadu(src + 8 * k);
	}
	square_group<W, V>(x, g, going);
	for (std::size_t k = 0; k < V; ++k)
		W::storeu(dst + 8 * k, g[k]);
}

/* The last group of a list or of the blocks, `count` < 8 V arguments:
 * masked loads and stores. */
template <class W, std::size_t V>
TAVO_LANES_LOOPS TAVO_LANES void
square_part_group(const double *src, std::size_t count, double *dst)
{
	typename W::D x[V], g[V];
	typename W::M in[V], going[V];
	for (std::size_t k = 0; k < V; ++k) {
		in[k] = going[k] = lanes_held<W>(count, k);
		x[k] = W::mask_loadu(W::set(1.0), in[k], src + 8 * k);
	}
	square_group<W, V>(x, g, going);
	for (std::size_t k = 0; k < V; ++k)
		W::mask_storeu(dst + 8 * k, in[k], g[k]);
}

/*
 * The square roots of the `count` <= 8 V positive normal arguments at src,
 * stored to dst (which may be src): each kind of group in a frame of its
 * own, so that no frame holds the vectors of two.
 */
template <class W, std::size_t V>
TAVO_LANES_INLINE void square_run(const double *src, std::size_t count,
                                  double *dst)
{
	if (count == 8 * V)
		square_full_group<W, V>(src, dst);
	else
		square_part_group<W, V>(src, count, dst);
}

/* The blocks of positive normal numbers from the start of the array, each
 * as it lies; returns where the first block with another argument begins
 * (or n). */
template <class W, std::size_t V>
TAVO_LANES_LOOPS TAVO_LANES std::size_t
square_blocks(std::size_t n, const double *a, double *root)
{
	for (std::size_t first = 0; first < n; first += 8 * V) {
		std::size_t m = std::min(8 * V, n - first);
		typename W::M mixed = W::mask_of(0);
		for (std::size_t k = 0; k < V; ++k) {
			typename W::M present = lanes_held<W>(m, k);
			mixed = mixed |
			        (present ^ positive_normal<W>(W::maskz_loadu(
			                       present, a + first + 8 * k)));
		}
		if (W::any(mixed))
			return first;
		square_run<W, V>(a + first, m, root + first);
	}
	return n;
}

/*
 * The packed vectors of the array whose roots are not all written yet:
 * where each begins in the array and its lanes that were packed (a bit a
 * lane, W::mask_bits: a byte, whatever a mask takes in registers), in the
 * order they were packed.  Each holds a lane of the list, so there are
 * never more than the list's entries.  Where each begins is an Index, a
 * byte for arrays of at most 64 elements (a small frame: 0.5 KB less with
 * eight vectors a group).
 */
template <std::size_t entries, class Index> struct Pending {
	Index from[entries];
	std::uint8_t lanes[entries];
	std::size_t count = 0;
};

/* The lowest `t` of the lanes of m, t fewer than m holds. */
template <class W>
TAVO_LANES_INLINE typename W::M lowest_lanes(typename W::M m, std::size_t t)
{
	unsigned rest = W::mask_bits(m);
	for (std::size_t i = 0; i < t; ++i)
		rest &= rest - 1;
	return W::mask_of(W::mask_bits(m) & ~rest);
}

/*
 * The roots of the first `done` entries of the list written out to the
 * lanes they came from, vector by vector: each vector's packed lanes are
 * consecutive entries, so an expand puts them back.  A vector that
 * straddles `done` writes the lanes it has and keeps the others.  The
 * vectors written whole leave `p`; the rest move to its front.
 */
template <class W, std::size_t entries, class Index>
TAVO_LANES_INLINE void write_out(const double *list, std::size_t done,
                                 Pending<entries, Index> &p, double *root)
{
	using M = typename W::M;
	std::size_t at = 0, r = 0;
	for (; r < p.count; ++r) {
		M m = W::mask_of(p.lanes[r]);
		std::size_t c = static_cast<std::size_t>(W::popcount(m));
		bool whole = at + c <= done;
		if (!whole)
			m = lowest_lanes<W>(m, done - at);
		W::expand_storeu(root + p.from[r], m, list + at);
		if (!whole) {
			p.lanes[r] = static_cast<std::uint8_t>(
			    W::mask_bits(W::mask_of(p.lanes[r]) & ~m));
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
template <class W, std::size_t V, class Index>
TAVO_LANES_LOOPS TAVO_LANES bool square_packed(std::size_t n, const double *a,
                                               double *root)
{
	using D = typename W::D;
	using M = typename W::M;
	/* A group and the vector that fills it, packed 8 at a time; the
	 * roots replace the arguments. */
	constexpr std::size_t group = 8 * V;
	alignas(64) double list[group + 8];
	Pending<group + 8, Index> pending;
	std::size_t listed = 0;
	M untaken = W::mask_of(0);
	/* A vector at a time: nothing of a block waits in memory. */
	for (std::size_t first = 0; first < n; first += 8) {
		M present = lanes_held<W>(n - first, 0);
		D v = W::maskz_loadu(present, a + first);
		M ordinary = positive_normal<W>(v);
		/* Zeros and negatives, by a quiet comparison: +0. */
		M zero = W::mask_le(present, v, W::zero());
		untaken = untaken | ((ordinary | zero) ^ present);
		W::mask_storeu(root + first, present & ~ordinary,
		               W::maskz_mov(~zero, v));
		if (!W::any(ordinary))
			continue;
		W::compress_storeu(list + listed, ordinary, v);
		pending.from[pending.count] = static_cast<Index>(first);
		pending.lanes[pending.count++] =
		    static_cast<std::uint8_t>(W::mask_bits(ordinary));
		listed += static_cast<std::size_t>(W::popcount(ordinary));
		if (listed >= group) {
			square_run<W, V>(list, group, list);
			write_out<W>(list, group, pending, root);
			/* The fewer than 8 over, to the front. */
			listed -= group;
			W::store(list, W::load(list + group));
		}
	}
	if (listed > 0) {
		square_run<W, V>(list, listed, list);
		write_out<W>(list, listed, pending, root);
	}
	return !W::any(untaken);
}

/* The square roots of an array in groups of V vectors, an Index holding
 * any of its places. */
template <class W, std::size_t V, class Index>
TAVO_LANES_INLINE bool square_arrays(std::size_t n, const double *a,
                                     double *root)
{
	std::size_t first = square_blocks<W, V>(n, a, root);
	return first == n ||
	       square_packed<W, V, Index>(n - first, a + first, root + first);
}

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
template <class W>
TAVO_LANES_ALIGNED TAVO_LANES bool square_lanes(std::size_t n, const double *a,
                                                double *root)
{
	return n <= 64
	           ? square_arrays<W, vectors<W>, std::uint8_t>(n, a, root)
	           : square_arrays<W, long_vectors<W>, std::size_t>(n, a, root);
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_SQUARE_H */
