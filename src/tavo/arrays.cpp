// SPDX-License-Identifier: MIT
/*
 * _TavoCubeRootArray(n, a, root), _TavoSquareRootArray(n, a, root): the
 * roots of whole arrays, root[i] with the bits the scalar function returns
 * for a[i] in the same rounding mode.
 *
 * Method:
 *   A single call is a chain of dependent divisions that keeps one divider
 *   waiting on its own previous pass; an array lets many elements' passes
 *   run side by side, in the lanes of a kernel (kernel.h).  The arrays are
 *   taken in chunks whose state lives on the stack, and per chunk:
 *
 *   Cube root.  Blocks of arguments near 1 may go straight through
 *   a kernel's lanes, and so may every argument of magnitude from 2^-20 to
 *   2^35 in a kernel that sorts them itself (cube_mid).  The special
 *   arguments get the scalar function.  Every other element becomes a job:
 *   from 2^-20 to 2^35 its first pass leaves too few far passes to be worth
 *   planning, so the full passes make it too; elsewhere the first pass
 *   is made here and the far passes that follow are planned (plan.h) and
 *   run blind in the kernel's lanes, each run checked on the pass after
 *   it, an element whose check fails starting over in scalar code.  Then
 *   full passes in lanes, jobs grouped by the work they have left, until
 *   each stop test ends them.
 *
 *   Square root.  The kernel's lanes take the positive normal arguments
 *   straight through, where it has such lanes (and answer zeros and
 *   negatives, +0, as the scalar function does); otherwise each element's
 *   first pass and jump are made here and its full passes in lanes.  The
 *   special arguments get the scalar function.
 *
 * Special arguments: those whose iterated argument is not a positive normal
 *   number (for the cube root, after the tiny scaling): zeros, negative
 *   square-root arguments, NaN, inf and unscaled subnormals.  This file
 *   answers them, but for the square roots of zeros and negatives, which
 *   are +0 with nothing computed and which square-root lanes answer too;
 *   a kernel's lanes leave the others alone.
 *
 * Stack: a call takes at most 20 KB (chunks of 512 elements); an array of
 *   at most 64 elements runs in chunks of 32, under 4 KB.  No
 *   allocation, no state: the kernel is chosen on each call.
 */

#include "tavo/roots.h"

#include "clear.h"
#include "groups.h"
#include "iteration.h"
#include "job.h"
#include "kernel.h"
#include "plan.h"
#include "scalar.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tavo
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

/* Best first; portable runs everywhere.  The x86 kernels, the AArch64 one,
 * the POWER one and the z/Architecture one never run on the same
 * processor, so their order among themselves does not matter. */
const Kernel *const list[] = {&avx512_kernel,  &avx2_kernel, &sse2_kernel,
                              &neon_kernel,    &vsx_kernel,  &z13_kernel,
                              &portable_kernel};

/* Not special (see above): a positive normal number.  Vector kernels test
 * the same in lanes. */
bool positive_normal(double v)
{
	return v >= least_normal && v <= greatest_finite;
}

template <std::size_t capacity> struct CubeChunk {
	Job jobs[capacity];
	FullPassGroups<capacity> groups;
	std::uint16_t order[capacity];
	/* The sort's lists; then the jobs bridged between two runs, and a
	 * flag for each of them. */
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
template <std::size_t capacity>
[[gnu::noinline]] void far_chunk(const Kernel &k, std::size_t n,
                                 const double *a, double *root,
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
	/* One element in scalar code: the special arguments get the scalar
	 * function; every other becomes a job. */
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
		/* From 2^-20 to 2^35 the first pass leaves too few far passes
		 * to run blind (about 2 ex - 68 or -4 ex - 80 in the plan's
		 * estimate), so the full passes make it too. */
		if (x >= mid_low && x < mid_high) {
			c.groups.add(m - 1, full_pairs_left(j));
			return;
		}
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
		/* The kernel's jobs first, where it makes them in lanes. */
		if (k.cube_far && r != 0) {
			std::uint8_t pairs[64];
			std::size_t made = k.cube_far(a, 64 * w, &r, jobs + m,
			                              pairs, direction);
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
		/* Every planned run asked for the direction. */
		k.blind(jobs, c.order, blind, direction.down());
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
		zero_quotient_passes(jobs, bridge, bridged,
		                     c.scratch + capacity);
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
	k.cube_full(jobs, c.order, m);
	for (std::size_t b = 0; b < m; ++b) {
		const Job &j = jobs[b];
		double r = j.scaled ? j.g * tiny_scale_down : j.g;
		root[j.index] = from_bits(
		    bits(r) ^ static_cast<std::uint64_t>(j.negative) << 63);
	}
}

/* The kernel's cube roots of the magnitudes from 2^-20 to 2^35 (and its
 * blocks near 1), with lists of the chunk's size in a frame of their own;
 * the others are set in `rest`. */
template <std::size_t capacity>
[[gnu::noinline]] void mid_chunk(const Kernel &k, std::size_t n,
                                 const double *a, double *root,
                                 std::uint64_t *rest)
{
	std::uint8_t of[capacity];
	double x[capacity];
	std::uint16_t at[capacity + 8];
	k.cube_mid(n, a, root, rest, {.of = of, .x = x, .at = at});
}

/* Blocks near 1 straight through, where the kernel has them, each of
 * `block` elements at a multiple of `block` in the chunk; the other
 * elements are set in `rest`, which comes zeroed. */
void near_one_blocks(const Kernel &k, std::size_t n, const double *a,
                     double *root, std::uint64_t *rest)
{
	for (std::size_t b = 0; b < n;) {
		std::size_t count =
		    k.cube_near_one ? std::min(k.block, n - b) : n - b;
		if (k.cube_near_one && count == k.block &&
		    k.cube_near_one(a + b, root + b)) {
			TAVO_TRACE(near_one, 0, 0.0);
		} else {
			for (std::size_t i = b; i < b + count; ++i)
				rest[i / 64] |= std::uint64_t{1} << (i % 64);
		}
		b += count;
	}
}

template <std::size_t capacity>
void cube_chunk(const Kernel &k, std::size_t n, const double *a, double *root)
{
	std::uint64_t rest[(capacity + 63) / 64];
	clear(rest);
	if (k.cube_mid)
		mid_chunk<capacity>(k, n, a, root, rest);
	else
		near_one_blocks(k, n, a, root, rest);
	std::uint64_t any = 0;
	for (std::size_t w = 0; 64 * w < n; ++w)
		any |= rest[w];
	if (any)
		far_chunk<capacity>(k, n, a, root, rest);
}

/* The square roots of at most `capacity` elements, never inlined either. */
template <std::size_t capacity>
[[gnu::noinline]] void square_chunk(const Kernel &k, std::size_t n,
                                    const double *a, double *root)
{
	Job jobs[capacity];
	FullPassGroups<capacity> groups;
	std::uint16_t order[capacity];
	std::size_t m = 0;
	for (std::size_t i = 0; i < n; ++i) {
		double ai = a[i];
		if (!positive_normal(ai)) {
			square_special(a, root, i);
			continue;
		}
		/* From 2^-60 up to 2^61 the first pass leaves nothing to jump
		 * (2 eg - ea - 56 is below 2 for its estimate g), so the full
		 * passes make it too. */
		double g = sqrt_first_guess(ai);
		if (!(ai >= 0x1p-60 && ai < 0x1p61) && sqrt_start(ai, g)) {
			root[i] = g;
			continue;
		}
		jobs[m++] = {.x = ai,
		             .g = g,
		             .blind = 0,
		             .index = static_cast<std::uint16_t>(i),
		             .done = false,
		             .lands_below = false,
		             .scaled = false,
		             .negative = false};
		/* The full passes left grow with the distance of g from the
		 * root, about |log2(g^2/a)| halvings: grouped by it in classes
		 * of four binades of g^2/a, as the cube root's are. */
		int far = 2 * static_cast<int>(bits(g) >> 52) -
		          static_cast<int>(bits(ai) >> 52) - 1023;
		groups.add(m - 1, (far < 0 ? -far : far) / 4);
	}
	groups.order(m, order);
	k.square_full(jobs, order, m);
	for (std::size_t b = 0; b < m; ++b)
		root[jobs[b].index] = jobs[b].g;
}

/* Whole arrays, chunk by chunk; each chunk reads its arguments before it
 * writes their results, so root may be a. */
template <void (*small)(const Kernel &, std::size_t, const double *, double *),
          void (*large)(const Kernel &, std::size_t, const double *, double *)>
void by_chunks(const Kernel &k, std::size_t n, const double *a, double *root)
{
	if (n <= short_array) {
		for (std::size_t i = 0; i < n; i += short_chunk)
			small(k, std::min(short_chunk, n - i), a + i, root + i);
		return;
	}
	for (std::size_t i = 0; i < n; i += chunk)
		large(k, std::min(chunk, n - i), a + i, root + i);
}

} // namespace

std::span<const Kernel *const> kernels()
{
	return list;
}

const Kernel &best_kernel()
{
	for (std::size_t i = 0; i < std::size(list); ++i)
		if (list[i]->runs_here()) {
			TAVO_TRACE(kernel, static_cast<long>(i), 0.0);
			return *list[i];
		}
	return portable_kernel;
}

void cube_roots(const Kernel &k, std::size_t n, const double *a, double *root)
{
	by_chunks<cube_chunk<short_chunk>, cube_chunk<chunk>>(k, n, a, root);
}

void square_roots(const Kernel &k, std::size_t n, const double *a, double *root)
{
	if (k.square_lanes) {
		if (k.square_lanes(n, a, root))
			return;
		/* The lanes answered zeros and negatives too; the others
		 * (NaN, +inf, subnormals) are found 64 at a time with no
		 * branch.  In place, an element the lanes took now holds its
		 * root, +0 or a positive normal number, which square_special
		 * answers with itself. */
		for (std::size_t first = 0; first < n; first += 64) {
			std::size_t m = std::min<std::size_t>(64, n - first);
			std::uint64_t others = 0;
			for (std::size_t i = 0; i < m; ++i)
				others |= static_cast<std::uint64_t>(
				              !positive_normal(a[first + i]))
				          << i;
			for (; others != 0; others &= others - 1)
				square_special(
				    a, root,
				    first + static_cast<std::size_t>(
				                std::countr_zero(others)));
		}
		return;
	}
	by_chunks<square_chunk<short_chunk>, square_chunk<chunk>>(k, n, a,
	                                                          root);
}

} // namespace tavo

extern "C" void _TavoCubeRootArray(std::size_t n, const double *a,
                                   double *root) noexcept
{
	tavo::cube_roots(tavo::best_kernel(), n, a, root);
}

extern "C" void _TavoSquareRootArray(std::size_t n, const double *a,
                                     double *root) noexcept
{
	tavo::square_roots(tavo::best_kernel(), n, a, root);
}
