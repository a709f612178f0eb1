// SPDX-License-Identifier: MIT
/*
 * The iteration's words in lanes, over a set of words W (words_avx512.h,
 * words_avx2.h, words_emulated.h): vectors of eight lanes of doubles (W::D)
 * or 64-bit integers (W::I), and masks of a lane each (W::M: a bit a lane
 * in a mask register, or a vector of all-ones lanes, as the set has; the
 * operators & | ^ ~ act on them, W::mask_bits and W::mask_of turn them into
 * and from eight bits, W::any tells whether any lane is held).  Each
 * function here mirrors a
 * word of iteration.h lane by lane, with the scalar operations in the same
 * order and the caller's rounding mode; the division by 3 is W::third,
 * which gives the divide's bits.  The algorithm the kernel built on them
 * runs (its full and blind passes, lanes_passes.h; the untested passes
 * that start groups, lanes_sure.h; its cube roots, lanes_cube.h; its
 * square roots, lanes_square.h) is the same for every W,
 * so that every machine runs it, in the portable words at least.
 *
 * Included after one words header, which gives TAVO_LANES (the attributes
 * of the lanes' functions: their instruction set), TAVO_LANES_INLINE (the
 * same, inlined where they run, so that their vectors stay in registers)
 * and TAVO_LANES_UNROLL(n) (the unrolling of a loop over the vectors of a
 * group).  Everything is in an unnamed namespace: each file that
 * includes it instantiates it for its own words.
 */
#ifndef TAVO_LANES_H
#define TAVO_LANES_H

#include "chunks.h"
#include "iteration.h"
#include "third.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if !defined(TAVO_LANES) || !defined(TAVO_LANES_INLINE) ||                     \
    !defined(TAVO_LANES_UNROLL)
#error "include a words header first"
#endif

/* A lambda of the lanes' functions forced inline into them.  Where the
 * target options of a function and of what it inlines must be the same
 * (s390x), the words give it their target too. */
#ifndef TAVO_LANES_LAMBDA
#define TAVO_LANES_LAMBDA __attribute__((always_inline))
#endif

/* The kernel's stages (chunks.h) and the functions that hold their hot
 * loops are aligned on 64 bytes, so that their loops sit the same way in
 * the instruction fetch whatever else the file holds (an unrelated change
 * to the file once moved them and cost the AVX-512 cube roots on [1e-6,
 * 1e6] 3 to 7 %); the latter are never inlined, so that each keeps its
 * vectors in registers of its own frame. */
#define TAVO_LANES_ALIGNED [[gnu::aligned(64)]]
#define TAVO_LANES_LOOPS [[gnu::noinline, gnu::aligned(64)]]

namespace tavo::lanes
{
namespace
{

/* Vectors run side by side in the full passes, as many as cover a pass's
 * latency with the divider busy (the words' choice), and the lanes of such
 * a group. */
template <class W> inline constexpr std::size_t vectors = W::vectors;
template <class W> inline constexpr std::size_t wide = 8 * vectors<W>;

/* The elements of a block: a word of bits an element, as cube_mid tells
 * the array code what it left, and the blocks cube_near_one takes. */
inline constexpr std::size_t block = near_one_block;

/*
 * Where a set's division by 3 depends on the rounding direction (AVX2's,
 * by (A) of third.h in three dependent operations), rounding to nearest
 * has a shorter one, W::third_nearest ((B) in two, which to nearest holds
 * for either sign); the words with it swapped in are To_nearest<W>, for
 * the cube roots' full passes, chosen by the probe below when the caller
 * rounds to nearest.
 */
template <class W> struct To_nearest : W {
	static TAVO_LANES_INLINE typename W::D third(const typename W::D &d)
	{
		return W::third_nearest(d);
	}
};

/*
 * The directed modes' words for the full passes from a first guess (near 1
 * and in [mid_low, mid_high), lanes_cube.h) and for the far jobs' full
 * passes (lanes_passes.h), where the set divides
 * by (B) of third.h with the low word by d's sign (W::third_by_sign).
 * Each operation on d < 0 gives the negation of the same operation on
 * |d| in the mirrored mode (upward and downward swap, toward zero is its
 * own mirror), and the divide's fl(d / 3) is -fl(|d| / 3) there too; so
 * (B) holds for either sign with the low word of the mode that rounds
 * |d| as the caller's mode rounds d: upward lo_up for d > 0 and lo_down
 * for d < 0, downward the other way round, toward zero lo_down for both,
 * which needs no choice.  A zero d gives a zero (d * lo and d * hi are
 * zeros of d's sign), as no pass can tell from the divide's.  Every
 * pass's d near 1 is 0 or of size in [2^-410, 2^1021), inside (B)'s range;
 * so is every pass's d in [mid_low, mid_high): there the first guess is
 * 8x or x/8, in [2^-17, 2^32], and every estimate after it stays in that
 * range (one below the root is thrown above it, to about x / (3 g^2) <=
 * 2^14 / 3; from above the root they fall towards it), so x / g^2 lies in
 * [2^-46, 2^14] and a nonzero d, a difference of two such doubles, in
 * [2^-98, 2^33).  And so is a far job's: every pass's d is below 2^1021
 * (words_avx2.h says why), and its x, scaled up if tiny, is a positive
 * normal number whose root r is at least 2^-341.  Where g and q =
 * fl(x / g^2) lie within a factor 2 of each other, d = g - q is exact
 * (Sterbenz), a multiple of the ulp of the smaller, and g >= q / 2 makes
 * g^3 >= x / 2 about, so both exceed 2^-343 and a nonzero d is at least
 * 2^-395; elsewhere |d| exceeds half the larger, which is above r (g > 2q
 * makes g^3 > 2x, g < q / 2 makes q^3 > 4x, about: the rounding of q
 * moves these bounds by an ulp).
 */
template <class W, bool upward> struct By_sign : W {
	/* the low words of d > 0 and of d < 0 in this direction */
	static constexpr double positive =
	    upward ? ::tavo::third::lo_up : ::tavo::third::lo_down;
	static constexpr double negative =
	    upward ? ::tavo::third::lo_down : ::tavo::third::lo_up;
	static TAVO_LANES_INLINE typename W::D third(const typename W::D &d)
	{
		return W::third_by_sign(d, positive, negative);
	}
	/* d / 3 for d > 0 (sure_passes says where), with no choice. */
	static TAVO_LANES_INLINE typename W::D
	third_above(const typename W::D &d)
	{
		return W::third_low(d, positive);
	}
};
template <class W> using Upward = By_sign<W, true>;
template <class W> using Downward = By_sign<W, false>;
/* Whether the words divide a positive d by 3 with no choice by sign
 * (By_sign's third_above), for the untested passes after the first. */
template <class W>
inline constexpr bool has_third_above = requires(typename W::D d)
{
	W::third_above(d);
};
template <class W> struct Toward_zero : W {
	static TAVO_LANES_INLINE typename W::D third(const typename W::D &d)
	{
		/* Not third_positive, the blind passes' division, which
		 * needs d > 0. */
		return W::third_low(d, ::tavo::third::lo_down);
	}
};

/*
 * f.template operator()<V>() with V the words of the caller's mode for the
 * full passes (near 1, in [mid_low, mid_high) and the far jobs'):
 * To_nearest<W> rounding to nearest where the set has it, Upward,
 * Downward or Toward_zero where it divides by (B) with the low word by
 * d's sign, else W.  The direction is told by the arithmetic as
 * rounds_down() tells it: upward 1 + 2^-60 rounds up, downward
 * -1 - 2^-60 down, and toward zero neither (its operations raise inexact,
 * as the passes do).
 */
template <class W, class F> TAVO_LANES_INLINE void in_mode(F &&f)
{
	if constexpr (W::has_third_nearest)
		if (rounds_to_nearest()) {
			f.template operator()<To_nearest<W>>();
			return;
		}
	if constexpr (requires { W::has_third_by_sign; }) {
		static_assert(W::has_third_nearest);
		volatile double negligible = 0x1p-60;
		if (1.0 + negligible != 1.0)
			f.template operator()<Upward<W>>();
		else if (-1.0 - negligible != -1.0)
			f.template operator()<Downward<W>>();
		else
			f.template operator()<Toward_zero<W>>();
		return;
	}
	f.template operator()<W>();
}

/* The lanes of a positive normal number, as the frame (chunks.h) sorts
 * them out. */
template <class W>
TAVO_LANES_INLINE typename W::M positive_normal(const typename W::D &v)
{
	return W::ge(v, W::set(least_normal)) &
	       W::le(v, W::set(greatest_finite));
}

/* The first guess (iteration.h): x times the factor chosen for it, one
 * multiplication. */
template <class W>
TAVO_LANES_INLINE typename W::D first_guess(const typename W::D &x,
                                            double above_one, double below_one)
{
	typename W::D factor = W::blend(W::gt(x, W::set(1.0)),
	                                W::set(below_one), W::set(above_one));
	return W::mul(x, factor);
}

/* The lanes of vector k that hold one of `count` elements (the first
 * min(8, count - 8k)). */
template <class W>
TAVO_LANES_INLINE typename W::M lanes_held(std::size_t count, std::size_t k)
{
	std::size_t here =
	    count > 8 * k ? std::min<std::size_t>(8, count - 8 * k) : 0;
	return W::first(static_cast<unsigned>(here));
}

/* The first guesses of the lanes `in` of V vectors, as first_guess; the
 * others hold g = 1 (their x is 1). */
template <class W, std::size_t V = vectors<W>>
TAVO_LANES_INLINE void first_guesses(const typename W::D *x,
                                     const typename W::M *in, double above_one,
                                     double below_one, typename W::D *g)
{
	for (std::size_t k = 0; k < V; ++k)
		g[k] = W::blend(in[k], W::set(1.0),
		                first_guess<W>(x[k], above_one, below_one));
}

/* The correction of one pass, cbrt_pass's or sqrt_pass's (iteration.h),
 * lane by lane. */
template <class W, bool cube>
TAVO_LANES_INLINE typename W::D pass_delta(const typename W::D &g,
                                           const typename W::D &x)
{
	if (cube)
		return W::third(W::sub(g, W::div(x, W::mul(g, g))));
	return W::mul(W::sub(g, W::div(x, g)), W::set(0.5));
}

/* another_pass in the lanes of m: |delta| >= g * 2^-52 with the updated g,
 * false for a NaN. */
template <class W>
TAVO_LANES_INLINE typename W::M another_pass_lanes(typename W::M m,
                                                   const typename W::D &delta,
                                                   const typename W::D &next)
{
	return W::mask_ge(m, W::abs(delta), W::mul(next, W::set(eps)));
}

/* The trace of one round of passes in V vectors: the lanes making it, and
 * the lanes of the group, which the round computes whether they make a
 * pass or not. */
template <class W, std::size_t V = vectors<W>>
TAVO_LANES_INLINE void trace_round([[maybe_unused]] const typename W::M *lanes)
{
#ifdef TAVO_TRACED
	long making = 0;
	for (std::size_t k = 0; k < V; ++k)
		making += W::popcount(lanes[k]);
	TAVO_TRACE(round, making, static_cast<double>(8 * V));
#endif
}

/*
 * Where a mask is a vector of lanes (W::vector_masks: AVX2), a masked
 * comparison is the comparison and an AND, and the loop below makes the
 * stop test on the masked delta instead, dm = delta in the lanes going and
 * +0 in the others: |dm| >= g * 2^-52 is the stop test in the lanes going,
 * and false in the others, which hold g = 1 (no element) or an estimate
 * that stopped.  Such an estimate is within 2^-49 of the root relatively
 * (its |delta| was below g * 2^-52, so |g - q| < 3.01 * 2^-52 g, the
 * quotient q = x/(g*g), or x/g, lies within 2^-50 of g and g^3, or g^2,
 * within 2^-49 of x), and the least x the passes run on is the least
 * normal number (tiny arguments are scaled up), so g exceeds 2^-512 and
 * g * 2^-52 is a positive normal number, which +0 is below, with FTZ too.
 * A lane whose delta was a NaN holds g = NaN, for which the test is false
 * as well.  The update is g - dm, a plain subtraction.
 *
 * The square root's pass takes d = g - x/g and the update g - d * 0.5 in
 * one multiply-add, fnmadd(dm, 0.5, g), and the stop test
 * |dm| >= g * 2^-51: d * 0.5 is exact, so the multiply-add rounds once as
 * the subtraction of fl(d * 0.5) does, and halving both sides of the test
 * leaves it as it was, |fl(d * 0.5)| >= fl(g * 2^-52), both products
 * being exact.  For they are: the larger of g and q = fl(x/g) is at least
 * sqrt(x) (1 - 2^-53), above 2^-512 (g q is x within 2^-52), so if the
 * smaller is below half the larger |d| is above 2^-513, else both are above
 * 2^-513, multiples of 2^-565, and d is their difference exactly (Sterbenz): 0,
 * or 2^-565 or more.  And the estimate after the pass is (g + q) / 2 rounded,
 * above 2^-513, so g * 2^-51 and g * 2^-52 are normal.
 */
template <class W> inline constexpr bool vector_masks = requires
{
	requires W::vector_masks;
};

template <class W, bool cube>
TAVO_LANES_INLINE void masked_delta_pass(typename W::D &g,
                                         const typename W::D &x,
                                         typename W::M &going)
{
	if constexpr (cube) {
		typename W::D dm =
		    W::maskz_mov(going, pass_delta<W, true>(g, x));
		g = W::sub(g, dm);
		going = W::ge(W::abs(dm), W::mul(g, W::set(eps)));
	} else {
		typename W::D dm = W::maskz_mov(going, W::sub(g, W::div(x, g)));
		g = W::fnmadd(dm, W::set(0.5), g);
		going = W::ge(W::abs(dm), W::mul(g, W::set(2 * eps)));
	}
}

/*
 * Full passes on the lanes of V vectors still going, each lane exactly
 * cbrt_pass or sqrt_pass and another_pass, until every stop test has ended
 * them (or just one round, `once`); a lane that has stopped keeps its
 * estimate.  The arithmetic runs in every lane, and the last subtraction,
 * masked, changes only the lanes still going (one operation where a blend
 * would make two: measured 3 % faster near 1 with AVX-512; where the set
 * has no masked subtraction, the subtraction of the masked delta, as
 * masked_delta_pass makes it).  Compilers may compute a masked operation
 * in all lanes and blend, so masks are no guard against exceptions.  A
 * lane with no element holds g = x = 1, whose passes are exact; one that
 * has stopped repeats the pass after its last, whose operands lie near the
 * root.  Returns whether a lane still goes (after one round, `once`).
 */
template <class W, bool cube, std::size_t V = vectors<W>>
TAVO_LANES_INLINE bool lockstep_passes(typename W::D *g, const typename W::D *x,
                                       typename W::M *going, bool once)
{
	for (;;) {
		trace_round<W, V>(going);
		if constexpr (vector_masks<W>) {
			/* Whether any lane goes on, from the masks' sign bits
			 * in general registers (W::held_bits), so that the
			 * vector pipes take no OR a vector. */
			unsigned held = 0;
			TAVO_LANES_UNROLL(16)
			for (std::size_t k = 0; k < V; ++k) {
				masked_delta_pass<W, cube>(g[k], x[k],
				                           going[k]);
				held |= W::held_bits(going[k]);
			}
			if (held == 0 || once)
				return held != 0;
		} else {
			typename W::M any = W::mask_of(0);
			TAVO_LANES_UNROLL(16)
			for (std::size_t k = 0; k < V; ++k) {
				typename W::D delta =
				    pass_delta<W, cube>(g[k], x[k]);
				g[k] = W::sub_where(going[k], g[k], delta);
				going[k] = another_pass_lanes<W>(going[k],
				                                 delta, g[k]);
				any = any | going[k];
			}
			if (!W::any(any) || once)
				return W::any(any);
		}
	}
}

/* is_below, lane by lane, in the lanes of m. */
template <class W>
TAVO_LANES_INLINE typename W::M
lanes_below(typename W::M m, const typename W::D &x, const typename W::D &g)
{
	return W::mask_ieq(m, W::as_int(x), W::isub(W::as_int(g), W::iset(1)));
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_H */
