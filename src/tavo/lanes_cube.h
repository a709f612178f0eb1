// SPDX-License-Identifier: MIT
/*
 * The lanes' cube roots straight from the arguments, over a set of words W
 * (lanes.h): blocks near 1 (cube_near_one), the magnitudes of
 * [2^-20, 2^35) sorted by the full passes they have left (cube_mid), and
 * the far jobs' first pass, stop test and plan (cube_far), each with the
 * operations the array code makes in scalar code for them.
 */
#ifndef TAVO_LANES_CUBE_H
#define TAVO_LANES_CUBE_H

#include "clear.h"
#include "counting_sort.h"
#include "groups.h"
#include "job.h"
#include "lanes.h"
#include "lanes_sure.h"
#include "mid_passes.h"
#include "plan.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tavo::lanes
{
namespace
{

/*
 * Whether the middle range's classes are the least passes of the lanes'
 * cells (mid_passes.h), read from the table one lane at a time, rather
 * than counted in lanes from the logarithm (full_class): where the words
 * ask for it (W::table_classes).  Its groups then make all but their last
 * pass or two untested; the reads cost the AVX2 and AVX-512 kernels what
 * that saves (0.98 to 1.05 and 0.93 to 0.97 times as fast with them on
 * [1e-6, 1e6]).
 */
template <class W> inline constexpr bool table_classes = requires
{
	requires W::table_classes;
};

/* The sort's classes: full passes left, one a class, the last one open;
 * or the cells' least passes, every one a class. */
template <class W>
inline constexpr int mid_classes = [] {
	if constexpr (table_classes<W>) {
		int most = 0;
		for (const auto &row : mid_least_passes)
			for (std::uint8_t p : row)
				most = std::max(most, int{p});
		return most + 1;
	} else {
		return 32;
	}
}();

/*
 * The full passes left of the lanes of x, positive normal in [mid_low,
 * mid_high), from their first guess g, as full_pairs_left estimates them
 * but counted in single passes, and clamped to the last class.  The guess
 * is x times 2^-3 or 2^3, which moves its fixed-point logarithm from x's
 * by -3 or +3 units exactly (the exponent field by 3, with no other bit),
 * so cube_over_x, 3 log(g) - log(x) less the bias, is 2 log(x) -+ 9 units
 * less it: one of two constants added to 2 log(x), with no multiply and
 * no second logarithm (1.01 to 1.03 times as fast on [1e-6, 1e6], AVX2).
 */
template <class W>
TAVO_LANES_INLINE typename W::I full_class(const typename W::D &x)
{
	using namespace plan;
	typename W::I lx = log2_fixed<W>(x);
	/* 8x up to 1, x/8 above (first_guess) */
	typename W::I c = W::iblend(W::gt(x, W::set(1.0)),
	                            W::iset(9 * fixed - 2 * 1023 * fixed),
	                            W::iset(-9 * fixed - 2 * 1023 * fixed));
	return W::imin(divide_small<W, cube_drop>(
	                   work_left<W>(W::iadd(W::iadd(lx, lx), c))),
	               W::iset(mid_classes<W> - 1));
}

/* The cells (mid_passes.h) of the lanes of x, positive normal in
 * [mid_low, mid_high). */
template <class W>
TAVO_LANES_INLINE typename W::I mid_cell(const typename W::D &x)
{
	static_assert(mid_low == 0x1p-20 && mid_high == 0x1p35 &&
	              mid_first_exponent == -20 && mid_binades == 55);
	return W::isub(W::template shr<48>(W::as_int(x)),
	               W::iset(std::int64_t{1023 + mid_first_exponent} << 4));
}

/* The lanes of magnitudes in [mid_low, mid_high). */
template <class W>
TAVO_LANES_INLINE typename W::M in_middle(const typename W::D &x)
{
	return W::ge(x, W::set(mid_low)) & W::lt(x, W::set(mid_high));
}

/*
 * The start of a group's full passes: the passes that every lane of it
 * surely makes, untested (sure_passes), from its least class c: a class
 * c >= 1 makes c + 6 full passes at least, class 0 three (measured on
 * 3 * 10^6 arguments of [2^-20, 2^35), each class within c + 6 and c + 8),
 * but for the doubles nearest 2^-4.5 and 2^4.5, whose guess is nearly
 * their root, which make one or two (some 2^28 doubles about each).  A
 * class of the table (table_classes) is the least passes of its lanes'
 * cells, so all but the last of them.  Should a stop test end among them
 * after all, as there, the group starts over from its first guesses with
 * every pass tested.
 */
template <class W>
TAVO_LANES_INLINE void sure_start(typename W::D *g, const typename W::D *x,
                                  const typename W::M *in, long least_class)
{
	int sure = table_classes<W>   ? static_cast<int>(least_class) - 1
	           : least_class == 0 ? 2
	                              : static_cast<int>(least_class) + 5;
	if (!sure_passes<W>(g, x, in, sure))
		first_guesses<W>(x, in, 0.125, 8.0, g);
}

/* Vectors a group near 1 runs side by side: the words' near_one_vectors
 * where they give it, else `vectors`. */
template <class W>
inline constexpr std::size_t near_one_vectors = [] {
	if constexpr (requires { W::near_one_vectors; })
		return std::size_t{W::near_one_vectors};
	else
		return vectors<W>;
}();

/*
 * Whether a group near 1 starts with the passes all its lanes surely make,
 * untested (sure_passes), as cube_mid's groups do: where the words divide
 * by 3 in those passes with no choice by d's sign (W::third_above: AVX2
 * rounding upward or downward, 1.02 to 1.03 times as fast on [0.5, 2]), or
 * where they ask for it (W::untested_starts).  Elsewhere the test made
 * in every pass cost less than the choice of a count (AVX-512 0.95 times
 * as fast with it, SSE2 0.99, AVX2 to nearest 0.99).
 */
template <class W>
inline constexpr bool near_one_untested = has_third_above<W> || requires
{
	requires W::untested_starts;
};

/*
 * The untested passes of a group near 1: one less than the least that any
 * magnitude of the binades its lanes span makes (near_one_least_passes),
 * the binades told by the least and the greatest magnitude's exponent
 * (the magnitudes are positive normal numbers, whose order is that of
 * their bits).  Should a stop test end among them after all, the group
 * starts over from its first guesses with every pass tested.
 */
template <class W, std::size_t V>
TAVO_LANES_INLINE void near_one_sure(typename W::D *g, const typename W::D *x,
                                     const typename W::M *all)
{
	typename W::I least = W::as_int(x[0]), most = least;
	for (std::size_t k = 1; k < V; ++k) {
		least = W::imin(least, W::as_int(x[k]));
		most = W::imax(most, W::as_int(x[k]));
	}
	const std::int64_t lo = least_lane<W>(least),
	                   hi = greatest_lane<W>(most);
	/* The exponent fields of the block's least and greatest magnitude,
	 * which cube_near_one checked to lie in [near_one_low,
	 * near_one_high]: entries 0 to 15 of the table, the last for
	 * near_one_high alone. */
	constexpr std::int64_t first_binade =
	    std::bit_cast<std::int64_t>(near_one_low) >> 52;
	static_assert(std::size(near_one_least_passes) ==
	              (std::bit_cast<std::int64_t>(near_one_high) >> 52) -
	                  first_binade + 1);
	int sure = near_one_least_passes[(lo >> 52) - first_binade];
	for (std::int64_t e = (lo >> 52) + 1; e <= hi >> 52; ++e)
		sure = std::min<int>(sure,
		                     near_one_least_passes[e - first_binade]);
	if (!sure_passes<W, V>(g, x, all, sure - 1))
		first_guesses<W, V>(x, all, 0.125, 8.0, g);
}

/* The passes of a block near 1, a group at a time. */
template <class W>
TAVO_LANES_LOOPS TAVO_LANES void near_one_groups(const double *a, double *root)
{
	constexpr std::size_t V = near_one_vectors<W>;
	static_assert(block % (8 * V) == 0);
	for (std::size_t first = 0; first < block; first += 8 * V) {
		typename W::D v[V], x[V], g[V];
		typename W::M going[V];
		for (std::size_t k = 0; k < V; ++k) {
			v[k] = W::loadu(a + first + 8 * k);
			x[k] = W::abs(v[k]);
			g[k] = first_guess<W>(x[k], 0.125, 8.0);
			going[k] = W::mask_of(0xff);
		}
		if constexpr (near_one_untested<W>)
			near_one_sure<W, V>(g, x, going);
		lockstep_passes<W, true, V>(g, x, going, false);
		/* The root takes the argument's sign, as the negation gives
		 * it. */
		for (std::size_t k = 0; k < V; ++k)
			W::storeu(root + first + 8 * k, W::or_sign(g[k], v[k]));
	}
}

/* The block's magnitudes checked first, then its groups' passes. */
template <class W> TAVO_LANES bool cube_near_one(const double *a, double *root)
{
	/* Two vectors at a time, the block left at the first pair with a
	 * magnitude outside (on [1e-6, 1e6] most blocks at their first). */
	for (std::size_t k = 0; k < block / 8; k += 2) {
		typename W::D x = W::abs(W::loadu(a + 8 * k));
		typename W::D y = W::abs(W::loadu(a + 8 * k + 8));
		typename W::M near = W::ge(x, W::set(near_one_low)) &
		                     W::le(x, W::set(near_one_high)) &
		                     W::ge(y, W::set(near_one_low)) &
		                     W::le(y, W::set(near_one_high));
		if (W::mask_bits(near) != 0xff)
			return false;
	}
	in_mode<W>([&]<class V>()
	               TAVO_LANES_LAMBDA { near_one_groups<V>(a, root); });
	return true;
}

/* cube_mid's full passes on its sorted lists, `wide` lanes at a time; each
 * root, with its argument's sign, replaces the argument in the list. */
template <class W>
TAVO_LANES_LOOPS TAVO_LANES void
mid_groups(std::size_t m, const std::uint16_t *class_start, double *sorted)
{
	using D = typename W::D;
	using M = typename W::M;
	int c = 0;
	for (std::size_t first = 0; first < m; first += wide<W>) {
		D x[vectors<W>], g[vectors<W>];
		M in[vectors<W>], going[vectors<W>];
		/* lanes_held and first_guesses written out: with them this
		 * loop measured 4 % slower on [1e-6, 1e6] (GCC 12, AVX-512). */
		for (std::size_t k = 0; k < vectors<W>; ++k) {
			std::size_t l = first + 8 * k;
			std::size_t here =
			    m > l ? std::min<std::size_t>(8, m - l) : 0;
			/* Each mask made twice rather than copied: GCC copied
			 * it through general registers and stack slots that
			 * the next loads could not forward from (AVX2: 1.12
			 * times as fast on [1e-6, 1e6]). */
			in[k] = W::first(static_cast<unsigned>(here));
			going[k] = W::first(static_cast<unsigned>(here));
			x[k] = W::abs(
			    W::mask_loadu(W::set(1.0), in[k], sorted + l));
			g[k] = W::blend(in[k], W::set(1.0),
			                first_guess<W>(x[k], 0.125, 8.0));
		}
		/* The group's first lane has its least class: the last class
		 * that starts at or before it, found from the last group's
		 * (the groups take the list in order), a step for each class
		 * it moves up (one fewer than the classes over the whole
		 * list), where a search down from the last class took up to
		 * 31 steps a group (with the logarithm's classes),
		 * ending at a step that varies (1.00 to 1.03 times as fast on
		 * [1e-6, 1e6], every kernel). */
		while (c + 1 < mid_classes<W> && class_start[c + 1] <= first)
			++c;
		sure_start<W>(g, x, in, c);
		lockstep_passes<W, true>(g, x, going, false);
		/* The root takes the argument's sign, as the negation gives
		 * it; the list's last vector is stored in its lanes only. */
		for (std::size_t k = 0; k < vectors<W> && W::any(in[k]); ++k) {
			std::size_t l = first + 8 * k;
			D r = W::or_sign(g[k], W::mask_loadu(W::set(1.0), in[k],
			                                     sorted + l));
			if (m - l >= 8)
				W::storeu(sorted + l, r);
			else
				W::mask_storeu(sorted + l, in[k], r);
		}
	}
}

/*
 * The cube roots of the arguments of magnitude in [2^-20, 2^35), in four
 * steps, after the whole blocks near 1, which go straight through.  First
 * the class of each argument taken, the full passes it has left, computed
 * in lanes.  Then a counting sort of the arguments and their places by
 * class, its counters kept four times over (element i counts in copy i % 4)
 * so that a run of equal classes makes no chain of increments in memory.
 * Then full passes from the first guess on the sorted lists, `wide` lanes
 * at a time: lanes of one class stop at about the same pass.  Last the
 * roots, which replaced the arguments in the list, go to their places.
 * Nothing is computed that raises a flag the scalar calls would not: the
 * comparisons are quiet, first guesses are taken of such magnitudes only
 * (exact and normal), and the lanes past the list hold g = x = 1.
 */
template <class W>
TAVO_LANES_ALIGNED TAVO_LANES void cube_mid(std::size_t n, const double *a,
                                            double *root, std::uint64_t *rest,
                                            MidLists lists)
{
	using D = typename W::D;
	using M = typename W::M;
	constexpr int copies = 4;
	/* The elements taken, a bit each, a word a block (n <= 512). */
	std::uint64_t taken[512 / block];
	clear(taken);
	for (std::size_t b = 0; b < n; b += block) {
		if (n - b >= block && cube_near_one<W>(a + b, root + b)) {
			TAVO_TRACE(near_one, 0, 0.0);
			rest[b / block] = 0;
			continue;
		}
		std::uint64_t others = 0;
		for (std::size_t v = b; v < std::min(n, b + block); v += 8) {
			const M present = lanes_held<W>(n - v, 0);
			/* A whole vector by a plain load, which is faster
			 * than a masked one (AVX2 and AVX-512: 1.01 to 1.02
			 * times as fast on [1e-6, 1e6]). */
			D x =
			    W::abs(n - v >= 8 ? W::loadu(a + v)
			                      : W::maskz_loadu(present, a + v));
			M take = present & in_middle<W>(x);
			others |= std::uint64_t{W::mask_bits(present & ~take)}
			          << (v - b);
			taken[b / block] |= std::uint64_t{W::mask_bits(take)}
			                    << (v - b);
			if (!W::any(take))
				continue;
			x = W::blend(take, W::set(1.0), x);
			if constexpr (table_classes<W>) {
				/* Every lane held, each class from its cell
				 * (the lanes not taken hold x = 1, whose class
				 * no one reads). */
				alignas(64) std::int64_t cell[8];
				W::istore(cell, mid_cell<W>(x));
				const std::size_t here =
				    std::min<std::size_t>(8, n - v);
				for (std::size_t i = 0; i < here; ++i)
					lists.of[v + i] =
					    mid_least_passes[cell[i] >> 4]
					                    [cell[i] & 15];
			} else {
				W::mask_store_bytes(lists.of + v, take,
				                    full_class<W>(x));
			}
		}
		rest[b / block] = others;
	}

	/* The elements taken, in turn, each with its copy i % 4: a whole
	 * block by a plain loop, four at a time, so that each copy is a
	 * constant offset of the counters' address (1.04 to 1.05 times as fast
	 * on [1e-6, 1e6], AVX2 and AVX-512). */
	static_assert(copies == 4 && block % copies == 0);
	auto each = [&](auto &&f) TAVO_LANES_LAMBDA {
		for (std::size_t w = 0; w < 512 / block; ++w) {
			if (taken[w] == ~std::uint64_t{0}) {
				for (std::size_t i = block * w;
				     i < block * w + block; i += copies) {
					f(i, 0);
					f(i + 1, 1);
					f(i + 2, 2);
					f(i + 3, 3);
				}
				continue;
			}
			for (std::uint64_t t = taken[w]; t != 0; t &= t - 1) {
				std::size_t i =
				    block * w + static_cast<std::size_t>(
				                    __builtin_ctzll(t));
				f(i, i % copies);
			}
		}
	};
	/* start[c * copies + i % copies]: class c, copy i % 4 */
	std::uint16_t start[mid_classes<W> * copies];
	clear(start);
	each([&](std::size_t i, std::size_t copy) {
		++start[lists.of[i] * copies + copy];
	});
	const std::size_t m =
	    starts_from_counts(start, mid_classes<W> * copies);
	/* Where each class begins in the sorted list. */
	std::uint16_t class_start[mid_classes<W>];
	for (int c = 0; c < mid_classes<W>; ++c)
		class_start[c] = start[c * copies];
	/* Each placed by its class. */
	each([&](std::size_t i, std::size_t copy) {
		std::uint16_t p = start[lists.of[i] * copies + copy]++;
		lists.x[p] = a[i];
		lists.at[p] = static_cast<std::uint16_t>(i);
	});

	if (m > 0)
		in_mode<W>([&]<class V>() TAVO_LANES_LAMBDA {
			mid_groups<V>(m, class_start, lists.x);
		});
	/* The roots back to their elements, in one scalar loop over the list:
	 * a load and a store each, where a scatter of each group's vectors
	 * waited on its passes and on a round trip through memory. */
	for (std::size_t p = 0; p < m; ++p)
		root[lists.at[p]] = lists.x[p];
}

/*
 * The far cube-root jobs of up to 64 elements, as chunks.h makes them in
 * `one` and plan_blind, eight lanes at a time: every operation of theirs,
 * in the same order and mode, on the lanes that compute it there, and
 * lanes that do not compute it hold 1 (exact).  The plan's integers are
 * the same fixed-point logarithms (plan.h) in 64-bit lanes.
 */
template <class W>
TAVO_LANES_ALIGNED TAVO_LANES std::size_t
cube_far(const double *a, std::size_t first, std::uint64_t *todo, Job *jobs,
         std::uint8_t *pairs, Direction &direction)
{
	using namespace plan;
	using D = typename W::D;
	using I = typename W::I;
	using M = typename W::M;
	const D one = W::set(1.0);
	const I zero = W::izero();
	std::size_t m = 0;
	std::uint64_t left = 0;
	alignas(64) double bx[8], bg[8];
	alignas(64) std::int64_t bblind[8], bpairs[8];
	for (std::size_t v = 0; v < 64; v += 8) {
		const M asked = W::mask_of(static_cast<unsigned>(*todo >> v));
		if (!W::any(asked))
			continue;
		D av = W::maskz_loadu(asked, a + first + v);
		D abs_a = W::blend(asked, one, W::abs(av));
		/* cbrt_is_tiny, then the scaling. */
		D guess_if_small = W::mul(abs_a, W::set(8.0));
		M tiny = W::mask_eq(
		    asked, W::mul(guess_if_small, guess_if_small), W::zero());
		D x = W::mask_mul(abs_a, tiny, abs_a, W::set(tiny_scale_up));
		/* Jobs here: positive normal, outside the middle range. */
		M take = asked & positive_normal<W>(x) & ~in_middle<W>(x);
		left |= std::uint64_t{W::mask_bits(asked & ~take)} << v;
		if (!W::any(take))
			continue;
		x = W::blend(take, one, x);
		D g = W::blend(take, one, first_guess<W>(x, 0.125, 8.0));
		/* The first pass, as cbrt_iterate makes it. */
		D delta = pass_delta<W, true>(g, x);
		g = W::sub(g, delta);
		M going = another_pass_lanes<W>(take, delta, g);
		/* plan_blind: the passes surely far, less the checked one and
		 * the reserve. */
		I lg = log2_fixed<W>(g), lx = log2_fixed<W>(x);
		I cube = cube_over_x<W>(lg, lx);
		I room = W::isub(cube, W::iset(1 + blind_threshold));
		I blind = divide_small<W, cube_drop>(W::imax(room, zero));
		M plan = W::mask_igt(going, blind, zero);
		/* Is the next pass a far pass, and of which kind?  To nearest
		 * and upward the count says it is, with g - q = g (plan_blind
		 * says why); rounding down the pass's own quotient tells. */
		M run = plan, below = W::mask_of(0);
		if (W::any(plan) && direction.down()) {
			D gp = W::blend(plan, one, g);
			D xp = W::blend(plan, one, x);
			D d = W::sub(gp, W::div(xp, W::mul(gp, gp)));
			M same = W::mask_eq(plan, d, gp);
			below = lanes_below<W>(plan & ~same, d, gp);
			/* The run of zero quotients, from g^2 / x. */
			I over =
			    W::isub(W::isub(W::iadd(lg, lg), lx),
			            W::iset(1023 * fixed + underflow_bound +
			                    zero_margin));
			I zeros =
			    divide_small<W, square_drop>(W::imax(over, zero));
			M none = W::mask_ieq(same, zeros, zero);
			/* Those make the few such passes first: left to the
			 * array code. */
			left |= std::uint64_t{W::mask_bits(none)} << v;
			take = take & ~none;
			blind = W::mask_imin(blind, same, blind, zeros);
			run = (same & ~none) | below;
		}
#ifdef TAVO_TRACED
		blind = W::mask_iadd(blind, run, blind,
		                     W::iset(trace::extra_blind_passes()));
#endif
		blind = W::maskz_imin(run, blind, W::iset(max_blind));
		W::store(bx, x);
		W::store(bg, g);
		W::istore(bblind, blind);
		/* full_pairs_left, for the jobs with no run. */
		W::istore(bpairs,
		          divide_small<W, 2 * cube_drop>(work_left<W>(cube)));
		const unsigned negative =
		    W::mask_bits(W::ilt(W::as_int(av), zero));
		const unsigned still = W::mask_bits(going),
		               lands = W::mask_bits(below),
		               scaled = W::mask_bits(tiny);
		for (unsigned t = W::mask_bits(take); t != 0; t &= t - 1) {
			const unsigned l =
			    static_cast<unsigned>(__builtin_ctz(t));
			pairs[m] = static_cast<std::uint8_t>(
			    std::min<std::int64_t>(bpairs[l], 255));
			jobs[m++] = {
			    .x = bx[l],
			    .g = bg[l],
			    .blind = static_cast<std::int16_t>(bblind[l]),
			    .index = static_cast<std::uint16_t>(first + v + l),
			    .done = !(still >> l & 1),
			    .lands_below = (lands >> l & 1) != 0,
			    .scaled = (scaled >> l & 1) != 0,
			    .negative = (negative >> l & 1) != 0};
		}
	}
	*todo = left;
	return m;
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_CUBE_H */
