// SPDX-License-Identifier: MIT
/*
 * The array kernels' interface.  A kernel makes the passes of many elements
 * side by side; the array code (arrays.cpp) cuts the arrays into chunks,
 * sorts out the special arguments, plans the far passes (plan.h) and picks
 * the first kernel of `kernels` that the processor runs.  A kernel never
 * calls the public functions, and each of its lanes makes exactly the
 * scalar operations of iteration.h, in the same order and rounding mode
 * (a vector kernel's division by 3 excepted: third.h proves it the
 * divide's).  Lanes that hold no element compute g = x = 1.0, a fixed point
 * of both passes whose every operation is exact, and a lane whose element
 * has stopped repeats the pass after its last, near the root, so that no
 * lane raises a floating-point exception the scalar functions would not.
 *
 * Adding a kernel: one file defining its Kernel, one line in the list in
 * arrays.cpp, one line in TAVO_SOURCES (CMakeLists.txt).
 */
#ifndef TAVO_KERNEL_H
#define TAVO_KERNEL_H

#include "plan.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavo
{

/* The ranges the array code and the kernels agree on: the positive normal
 * numbers (no special argument), the magnitudes of a block near 1
 * (cube_near_one, both ends included), those whose cube-root jobs start at
 * their first guess (cube_start, [mid_low, mid_high)), and the arguments
 * cube_start takes a call. */
inline constexpr double least_normal = 0x1p-1022;
inline constexpr double greatest_finite = 0x1.fffffffffffffp+1023;
inline constexpr double near_one_low = 0x1p-5, near_one_high = 0x1p10;
inline constexpr double mid_low = 0x1p-20, mid_high = 0x1p35;
inline constexpr std::size_t start_block = 64;

struct Kernel {
	const char *name;

	/* Elements it takes whole in cube_near_one. */
	std::size_t block;

	/* Whether this processor and operating system run it. */
	bool (*runs_here)();

	/* The blind passes of the n jobs listed in `order` by decreasing
	 * count: each job makes its own count of passes g = g - p(g)/3,
	 * p(g) the double below g for a job that lands below, else g. */
	void (*blind)(Job *jobs, const std::uint16_t *order, std::size_t n,
	              bool rounding_down);

	/* Full passes of the n jobs listed, each until its own stop test
	 * ends it; a job that is done keeps its estimate. */
	void (*cube_full)(Job *jobs, const std::uint16_t *order, std::size_t n);
	void (*square_full)(Job *jobs, const std::uint16_t *order,
	                    std::size_t n);

	/* Optional (null for none).  The cube roots of one block of `block`
	 * arguments (aligned on a multiple of `block` in the chunk) whose
	 * magnitudes all lie in [near_one_low, near_one_high], straight from
	 * the arguments: there every element needs about a dozen full passes
	 * from its first guess and nothing else.  False, with nothing written,
	 * for any other block. */
	bool (*cube_near_one)(const double *a, double *root);

	/* Optional (null for none).  The cube-root jobs of the arguments
	 * among a[0..count), count <= start_block, whose magnitudes lie in
	 * [mid_low, mid_high), made as the array code makes them (x = |a|, the
	 * first guess, no pass yet, index first + i, the sign, nothing else
	 * set) at jobs[0..m), with full_pairs_left of each at pairs[0..m); bit
	 * i of *others is set for each other argument.  Returns m. */
	std::size_t (*cube_start)(const double *a, std::size_t count,
	                          std::size_t first, Job *jobs,
	                          std::uint8_t *pairs, std::uint64_t *others);

	/* Optional (null for none).  The square roots of the n arguments
	 * that are positive normal numbers, straight from the arguments:
	 * first pass, jump, full passes; zeros and negative arguments get +0,
	 * as the scalar function answers them at once, and every other
	 * element its argument back in root[i] (so that in place it is still
	 * there for the array code).  True when it took every element. */
	bool (*square_lanes)(std::size_t n, const double *a, double *root);

	/* Optional (null when it divides by 3 with the divide).  q[i] =
	 * d[i] / 3 as its passes compute it: by (A) of third.h, or by (B)
	 * with `blind` (d[i] positive). */
	void (*thirds)(std::size_t n, const double *d, double *q, bool blind,
	               bool rounding_down);
	/* The least magnitude for which thirds holds (and 0). */
	double thirds_from;
};

/* What a kernel file defines where its instruction set does not exist:
 * a kernel that never runs. */
inline bool never_runs()
{
	return false;
}

constexpr Kernel absent_kernel(const char *name)
{
	return Kernel{.name = name,
	              .block = 0,
	              .runs_here = never_runs,
	              .blind = nullptr,
	              .cube_full = nullptr,
	              .square_full = nullptr,
	              .cube_near_one = nullptr,
	              .cube_start = nullptr,
	              .square_lanes = nullptr,
	              .thirds = nullptr,
	              .thirds_from = 0.0};
}

extern const Kernel portable_kernel;
extern const Kernel avx2_kernel;
extern const Kernel avx512_kernel;

/* Best first; the last, portable, runs everywhere. */
std::span<const Kernel *const> kernels();

/* The first of kernels() that runs here, chosen anew on each call. */
const Kernel &best_kernel();

/* The array functions on a given kernel. */
void cube_roots(const Kernel &k, std::size_t n, const double *a, double *root);
void square_roots(const Kernel &k, std::size_t n, const double *a,
                  double *root);

} // namespace tavo

#endif /* TAVO_KERNEL_H */
