// SPDX-License-Identifier: MIT
/*
 * The array algorithm's frame, over a kernel's stages S: the arrays cut into
 * chunks whose state lives on the stack, and per chunk the special
 * arguments, the jobs, the blind runs and their checks, the full passes and
 * the write-back.  Every kernel file instantiates it for its own stages,
 * the lanes' algorithm in its words (kernel.cpp.in), so that each kernel's
 * array functions are direct calls from the frame into its stages.
 *
 * Method:
 *   A single call is a chain of dependent divisions that keeps one divider
 *   waiting on its own previous pass; an array lets many elements' passes
 *   run side by side, in the lanes of the stages.  Per chunk:
 *
 *   Cube root.  Every argument of magnitude from 2^-20 to 2^35 goes
 *   straight through the stages' lanes (S::cube_mid), and so do whole
 *   blocks near 1.  The special arguments get the scalar function.  Every
 *   other element becomes a job: its first pass is made in lanes
 *   (S::cube_far; here for the few it leaves), and the far passes that
 *   follow are planned (plan.h) and run blind in the stages' lanes, each
 *   run checked on the pass after it, an element whose check fails starting
 *   over in scalar code.  Then full passes in lanes, jobs grouped by the
 *   work they have left, until each stop test ends them.
 *
 *   Square root.  The stages' lanes take the positive normal arguments
 *   straight through (S::square_lanes, which answers zeros and negatives,
 *   +0, as the scalar function does); the other special arguments get the
 *   scalar function.
 *
 * Special arguments: those whose iterated argument is not a positive normal
 *   number (for the cube root, after the tiny scaling): zeros, negative
 *   square-root arguments, NaN, inf and unscaled subnormals.  The frame
 *   answers them, but for the square roots of zeros and negatives, which
 *   are +0 with nothing computed and which square-root lanes answer too;
 *   the stages leave the others alone.
 *
 * Stack: a call takes at most 20 KB (chunks of 512 elements); an array of
 *   at most 64 elements runs in chunks of 32, under 4 KB.  No
 *   allocation, no state.
 *
 * The stages S, static members:
 *   blind(jobs, order, n, down)   the blind passes of the n jobs listed in
 *       `order` by decreasing count: each job makes its own count of passes
 *       g = g - p(g)/3, p(g) the double below g for a job that lands below,
 *       else g;
 *   cube_full(jobs, order, n)   full passes of the n jobs listed, each until
 *       its own stop test ends it; a job that is done keeps its estimate;
 *   cube_mid(n, a, root, rest, lists)   the cube roots of the arguments
 *       among a[0..n), n <= 512, whose magnitudes lie in [mid_low,
 *       mid_high), and of whole blocks near 1 (`near_one_block` arguments
 *       at a multiple of it, every magnitude in [near_one_low,
 *       near_one_high]), straight from the arguments, each root stored to
 *       its place with the argument's sign once every argument is read, so
 *       root may be a; bit i % 64 of rest[i / 64] set for each other
 *       argument, left to the frame;
 *   cube_far(a, first, todo, jobs, pairs, direction)   the cube-root jobs
 *       of the elements a[first + i] whose bit i is set in *todo, as `one`
 *       below makes them, lane by lane with its operations, at jobs[0..m),
 *       with the class of each that has no blind run at pairs[i]; the
 *       elements it leaves keep their bits in *todo (the special
 *       arguments, those of magnitude in [mid_low, mid_high), and, rounding
 *       down, those whose plan makes zero-quotient passes first); returns m;
 *   square_lanes(n, a, root)   the square roots of the arguments that are
 *       positive normal numbers, straight from the arguments: zeros and
 *       negative arguments get +0, every other element its argument back in
 *       root[i] (so that in place it is still there for the frame); true
 *       when it took every element;
 *   zero_quotients(jobs, list, n)   rounding down, the passes of the n
 *       jobs listed whose quotient still underflows to zero, as plan_blind
 *       makes a job's (plan.cpp): while g - x/(g*g) is g, g - g/3, at most
 *       bridge_passes.
 * Each is a function of the lanes (lanes_*.h), and lanes_kernel.h names
 * them.
 */
#ifndef TAVO_CHUNKS_H
#define TAVO_CHUNKS_H

#include "clear.h"
#include "groups.h"
#include "iteration.h"
#include "job.h"
#include "mid_passes.h"
#include "plan.h"
#include "scalar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tavo
{

/* The ranges the frame and the stages agree on: the positive normal
 * numbers (no special argument), the magnitudes of a block near 1 (both
 * ends included) and its size, and those whose cube-root passes all run
 * from their first guess ([mid_low, mid_high), cube_mid). */
inline constexpr double least_normal = 0x1p-1022;
inline constexpr double greatest_finite = 0x1.fffffffffffffp+1023;
inline constexpr double near_one_low = 0x1p-5, near_one_high = 0x1p10;
inline constexpr std::size_t near_one_block = 64;
/* The least full passes the cube root of a magnitude in [2^e, 2^(e+1))
 * makes from its first guess, for the binades of a block near 1, e from
 * -5 to 10, in any rounding mode: most about 1, where the guess 8x or x/8
 * is 8 times off; one pass in the binades of 2^-4.5 and 2^4.5, where the
 * guess is the root but for its rounding (the doubles nearest them stop
 * after one; a grid of 2^18 magnitudes a binade finds 3 there).  The least
 * of the binade's cells in mid_passes.h (a block near 1 lies in the
 * middle range); the kernel's work test holds it to the literal
 * iteration's count on a grid of each binade. */
inline constexpr std::array<signed char, 16> near_one_least_passes = [] {
	std::array<signed char, 16> least{};
	for (int e = -5; e <= 10; ++e) {
		const auto &cells = mid_least_passes[e - mid_first_exponent];
		least[static_cast<std::size_t>(e + 5)] =
		    static_cast<signed char>(
		        *std::min_element(std::begin(cells), std::end(cells)));
	}
	return least;
}();
inline constexpr double mid_low = 0x1p-20, mid_high = 0x1p35;
static_assert(near_one_low >= mid_low && near_one_high < mid_high);

/* Scratch for cube_mid, in the frame so that its size follows the chunk's:
 * a class for each of the n elements (of), and the lists the elements are
 * sorted into (x, the arguments, then their roots; at, the index in the
 * chunk), room for n each. */
struct MidLists {
	std::uint8_t *of;
	double *x;
	std::uint16_t *at;
};

/* The full passes' groups, in every kernel: lane l of a group of the m
 * jobs listed at o holds a job still going, and the estimates g the lanes
 * end with go back to those jobs. */
inline bool lane_going(const Job *jobs, const std::uint16_t *o, std::size_t m,
                       std::size_t l)
{
	return l < m && !jobs[o[l]].done;
}

inline void keep_estimates(Job *jobs, const std::uint16_t *o, std::size_t m,
                           const double *g)
{
	for (std::size_t l = 0; l < m; ++l)
		if (!jobs[o[l]].done)
			jobs[o[l]].g = g[l];
}

namespace chunks
{
namespace
{

/* Elements a chunk holds: large enough that the blind runs sort many lanes
 * by their count, so that lanes past their own count idle little. */
constexpr std::size_t chunk = 512;

/* Arrays of at most `short_array` elements take a small frame: chunks of
 * `short_chunk`. */
constexpr std::size_t short_array = 64;
constexpr std::size_t short_chunk = 32;

/* clang-format off */
/* Not special (see above): a positive normal number.  The lanes test the
 * same. */
inline bool positive_normal(double v)
{
	return v >= least_normal && v <= greatest_finite;
}

template <std::size_t capacity> struct CubeChunk {
	Job jobs[capacity];
	FullPassGroups<capacity> groups;
	std::uint16_t order[capacity];
	/* The sort's lists; then the jobs bridged between two runs. */
	std::uint16_t scratch[2 * capacity];
};

/* The square root of a special argument (not a positive normal number):
 * +0 at once for zeros and negatives, as the scalar function answers them,
 * the scalar function for the others. */
inline void square_special(const double *a, double *root, std::size_t i)
{
	double ai = a[i];
	root[i] = ai == 0.0 || ai < 0.0 ? 0.0 : _TavoSquareRootLocal(ai);
}

/* The cube roots of the elements of at most `capacity` whose bits are set
 * in `rest`.  Never inlined, so that a short array's frame is its own size,
 * not the large chunk's. */
template <class S, std::size_t capacity>
[[gnu::noinline]] void far_chunk(std::size_t n, const double *a, double *root,
                                 const std::uint64_t *rest)
{
	CubeChunk<capacity> c;
	Job *jobs = c.jobs;
	std::size_t m = 0;
	bool any_blind = false;
	Direction direction;
	/* Job b into the full passes' groups: after its blind run, or by the
	 * full passes it has left. */
	auto group = [&](std::size_t b, int pairs_left) {
		any_blind |= jobs[b].blind > 0;
		if (jobs[b].blind > 0)
			c.groups.add_after_blind(b);
		else
			c.groups.add(b, pairs_left);
	};
	/* One element in scalar code, of those S::cube_far leaves: the special
	 * arguments get the scalar function; every other becomes a job (none
	 * of magnitude in [mid_low, mid_high), which S::cube_mid took). */
	auto one = [&](std::size_t i) __attribute__((always_inline))
	{
		/* No branch on the sign: the magnitude by clearing the sign
		 * bit (for every argument that becomes a job, -a when a < 0),
		 * the sign put back on the bits at the end. */
		double ai = a[i];
		double abs_a = __builtin_fabs(ai);
		double x = cbrt_is_tiny(abs_a) ? abs_a * tiny_scale_up : abs_a;
		if (!positive_normal(x)) {
			root[i] = _TavoCubeRootLocal(ai);
			return;
		}
		Job &j = jobs[m++] = {.x = x,
		                      .g = cbrt_first_guess(x),
		                      .blind = 0,
		                      .index = static_cast<std::uint16_t>(i),
		                      .done = false,
		                      .lands_below = false,
		                      .scaled = x != abs_a,
		                      .negative = (bits(ai) >> 63) != 0};
		/* The first pass, as cbrt_iterate makes it. */
		double delta = cbrt_pass(x, j.g);
		TAVO_TRACE(full, 1, j.g);
		if (another_pass(delta, j.g))
			plan_blind(j, direction);
		else
			j.done = true;
		group(m - 1, full_pairs_left(j));
	};
	for (std::size_t w = 0; 64 * w < n; ++w) {
		std::uint64_t r = rest[w];
		/* The stages' jobs first, made in lanes. */
		if (r != 0) {
			std::uint8_t pairs[64];
			std::size_t made =
			    S::cube_far(a, 64 * w, &r, jobs + m, pairs, direction);
			TAVO_TRACE(first_in_lanes, static_cast<long>(made), 0.0);
			for (std::size_t t = 0; t < made; ++t, ++m)
				group(m, pairs[t]);
		}
		for (; r != 0; r &= r - 1)
			one(64 * w +
			    static_cast<std::size_t>(std::countr_zero(r)));
	}

	/* Blind passes, checked after each run on the pass that follows it
	 * (plan.cpp).  Rounding down, a run whose quotients underflowed to
	 * zero may be followed by one whose are positive. */
	for (int run = 0; run < 2 && any_blind; ++run) {
		std::size_t blind = blind_order(jobs, m, c.order, c.scratch);
		if (blind == 0)
			break;
		for (std::size_t b = 0; b < blind; ++b)
			TAVO_TRACE(blind, jobs[c.order[b]].blind,
			           jobs[c.order[b]].g);
		/* Every planned run asked for the direction. */
		S::blind(jobs, c.order, blind, direction.down());
		std::uint16_t *bridge = c.scratch;
		std::size_t bridged = 0;
		for (std::size_t b = 0; b < blind; ++b) {
			Job &j = jobs[c.order[b]];
			double d = j.g - j.x / (j.g * j.g);
			bool far = j.lands_below ? is_below(d, j.g) : d == j.g;
			if (!far) {
				/* Not the iteration's passes: the element
				 * starts over in scalar code. */
				TAVO_TRACE(recheck, 0, j.g);
				j.g = cbrt_iterate(j.x);
				j.done = true;
			} else if (direction.down() && !j.lands_below &&
			           run == 0) {
				/* The run stopped a little before its quotients
				 * stop underflowing: the rest of them, then the
				 * run whose quotients are positive. */
				bridge[bridged++] = c.order[b];
			}
			j.blind = 0;
		}
		S::zero_quotients(jobs, bridge, bridged);
		for (std::size_t b = 0; b < bridged; ++b)
			plan_blind(jobs[bridge[b]], direction);
	}

	/* Full passes for all but the finished. */
	c.groups.order(m, c.order);
	for (std::size_t b = 0; b < m; ++b) {
		if (jobs[b].done)
			continue;
		TAVO_TRACE(lockstep, 0, jobs[b].x);
		TAVO_TRACE(lockstep, 0, jobs[b].g);
	}
	S::cube_full(jobs, c.order, m);
	for (std::size_t b = 0; b < m; ++b) {
		const Job &j = jobs[b];
		double r = j.scaled ? j.g * tiny_scale_down : j.g;
		root[j.index] = from_bits(
		    bits(r) ^ static_cast<std::uint64_t>(j.negative) << 63);
	}
}

/* The stages' cube roots of the magnitudes from 2^-20 to 2^35 (and their
 * blocks near 1), with lists of the chunk's size in a frame of their own;
 * the others are set in `rest`. */
template <class S, std::size_t capacity>
[[gnu::noinline]] void mid_chunk(std::size_t n, const double *a, double *root,
                                 std::uint64_t *rest)
{
	std::uint8_t of[capacity];
	double x[capacity];
	std::uint16_t at[capacity];
	S::cube_mid(n, a, root, rest, {.of = of, .x = x, .at = at});
}

template <class S, std::size_t capacity>
void cube_chunk(std::size_t n, const double *a, double *root)
{
	std::uint64_t rest[(capacity + 63) / 64];
	clear(rest);
	mid_chunk<S, capacity>(n, a, root, rest);
	std::uint64_t any = 0;
	for (std::size_t w = 0; 64 * w < n; ++w)
		any |= rest[w];
	if (any)
		far_chunk<S, capacity>(n, a, root, rest);
}

/* Whole arrays, chunk by chunk; each chunk reads its arguments before it
 * writes their results, so root may be a. */
template <void (*small)(std::size_t, const double *, double *),
          void (*large)(std::size_t, const double *, double *)>
void by_chunks(std::size_t n, const double *a, double *root)
{
	if (n <= short_array) {
		for (std::size_t i = 0; i < n; i += short_chunk)
			small(std::min(short_chunk, n - i), a + i, root + i);
		return;
	}
	for (std::size_t i = 0; i < n; i += chunk)
		large(std::min(chunk, n - i), a + i, root + i);
}

/* The array functions of a kernel whose stages are S. */
template <class S> void cube_roots(std::size_t n, const double *a, double *root)
{
	by_chunks<cube_chunk<S, short_chunk>, cube_chunk<S, chunk>>(n, a, root);
}

template <class S>
void square_roots(std::size_t n, const double *a, double *root)
{
	if (S::square_lanes(n, a, root))
		return;
	/* The lanes answered zeros and negatives too; the others (NaN, +inf,
	 * subnormals) are found 64 at a time with no branch.  In place, an
	 * element the lanes took now holds its root, +0 or a positive normal
	 * number, which square_special answers with itself. */
	for (std::size_t first = 0; first < n; first += 64) {
		std::size_t m = std::min<std::size_t>(64, n - first);
		std::uint64_t others = 0;
		for (std::size_t i = 0; i < m; ++i)
			others |= static_cast<std::uint64_t>(
			              !positive_normal(a[first + i]))
			          << i;
		for (; others != 0; others &= others - 1)
			square_special(a, root,
			               first + static_cast<std::size_t>(
			                           std::countr_zero(others)));
	}
}

} // namespace
} // namespace chunks

} // namespace tavo

#endif /* TAVO_CHUNKS_H */
