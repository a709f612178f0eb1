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
 * arrays.cpp, one line in TAVO_SOURCES (CMakeLists.txt); one that divides
 * by 3 without the divide also defines that division beside it, and names
 * it in division_by_three.h, for the kernel test.  A kernel that
 * takes more than its passes over is the lanes' algorithm (lanes.h,
 * lanes_passes.h, lanes_cube.h, lanes_square.h) instantiated for a set of
 * words of its instruction set: a words header (words_avx512.h,
 * words_avx2.h, words_sse2.h, words_neon.h, words_vsx.h; words_portable.h,
 * plain C++ for every other processor) and the file of its Kernel
 * (kernel_avx512.cpp, kernel_avx2.cpp, kernel_sse2.cpp, kernel_neon.cpp,
 * kernel_vsx.cpp, kernel_portable.cpp).
 * The emulated words
 * (words_emulated.h, kernel_emulated.cpp) run that algorithm in plain C++
 * on every machine, outside the list, for the tests.
 */
#ifndef TAVO_KERNEL_H
#define TAVO_KERNEL_H

#include "job.h"
#include "plan.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavo
{

/* The ranges the array code and the kernels agree on: the positive normal
 * numbers (no special argument), the magnitudes of a block near 1
 * (cube_near_one, both ends included), and those whose cube-root passes
 * all run from their first guess ([mid_low, mid_high), cube_mid). */
inline constexpr double least_normal = 0x1p-1022;
inline constexpr double greatest_finite = 0x1.fffffffffffffp+1023;
inline constexpr double near_one_low = 0x1p-5, near_one_high = 0x1p10;
inline constexpr double mid_low = 0x1p-20, mid_high = 0x1p35;

/* Scratch for cube_mid, in the caller's frame so that its size follows
 * the chunk's: a class for each of the n elements (of), and the lists of
 * magnitudes and places the elements are sorted into (x; at, the index in
 * the chunk with the sign in bit 15), room for n each and 8 more in `at`. */
struct MidLists {
	std::uint8_t *of;
	double *x;
	std::uint16_t *at;
};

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

	/* Optional (null for none).  The cube roots of the arguments among
	 * a[0..n), n <= 512, whose magnitudes lie in [mid_low, mid_high)
	 * (and of whole blocks near 1, as cube_near_one), straight from the
	 * arguments: grouped by full_pairs_left (groups.h), then full passes
	 * from the first guess, each root stored to its place with the
	 * argument's sign once every argument is read, so root may be a.  Bit
	 * i % 64 of rest[i / 64] is set for each other argument, left to the
	 * array code. */
	void (*cube_mid)(std::size_t n, const double *a, double *root,
	                 std::uint64_t *rest, MidLists lists);

	/* Optional (null for none).  The cube-root jobs of the elements
	 * a[first + i] whose bit i is set in *todo (i < 64, within the chunk)
	 * as the array code makes them, lane by lane with its operations: x
	 * (scaled if tiny), the first pass, its stop test and the plan of the
	 * blind run after it (plan_blind), at jobs[0..m), with the class of
	 * each that has no blind run at pairs[i] (full_pairs_left).  The
	 * elements it leaves keep their bits in *todo: the special arguments,
	 * those of magnitude in [mid_low, mid_high), and, rounding down,
	 * those whose plan makes zero-quotient passes first.  Returns m. */
	std::size_t (*cube_far)(const double *a, std::size_t first,
	                        std::uint64_t *todo, Job *jobs,
	                        std::uint8_t *pairs, Direction &direction);

	/* Optional (null for none).  The square roots of the n arguments
	 * that are positive normal numbers, straight from the arguments:
	 * first pass, jump, full passes; zeros and negative arguments get +0,
	 * as the scalar function answers them at once, and every other
	 * element its argument back in root[i] (so that in place it is still
	 * there for the array code).  True when it took every element. */
	bool (*square_lanes)(std::size_t n, const double *a, double *root);
};

/* What a kernel file defines where its instruction set does not exist:
 * a kernel that never runs. */
inline bool never_runs()
{
	return false;
}

/* And one that runs everywhere. */
inline bool always_runs()
{
	return true;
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
	              .cube_mid = nullptr,
	              .cube_far = nullptr,
	              .square_lanes = nullptr};
}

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

extern const Kernel portable_kernel;
extern const Kernel avx2_kernel;
extern const Kernel sse2_kernel;
extern const Kernel avx512_kernel;
extern const Kernel neon_kernel;
extern const Kernel vsx_kernel;
/* Not in the list: the AVX-512 kernel's algorithm in plain C++, which the
 * tests and the benchmark run on every machine; built into their archives
 * only, not into the libraries (CMakeLists.txt). */
extern const Kernel emulated_kernel;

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
