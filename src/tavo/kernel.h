// SPDX-License-Identifier: MIT
/*
 * The array kernels' interface.  A kernel computes whole arrays: the
 * frame of chunks.h over its own stages, which make the passes of many
 * elements side by side.  The array functions (arrays.cpp) take the first
 * kernel of the list (kernel_list.h) that the processor runs.  A kernel
 * never calls the public functions, and each of its lanes makes exactly the
 * scalar operations of iteration.h, in the same order and rounding mode
 * (a vector kernel's division by 3 excepted: third.h proves it the
 * divide's).  Lanes that hold no element compute g = x = 1.0, a fixed point
 * of both passes whose every operation is exact, and a lane whose element
 * has stopped repeats the pass after its last, near the root, so that no
 * lane raises a floating-point exception the scalar functions would not.
 */
#ifndef TAVO_KERNEL_H
#define TAVO_KERNEL_H

#include "kernel_list.h"

#include <cstddef>
#include <span>

namespace tavo
{

struct Kernel {
	const char *name;

	/* Whether this processor and operating system run it. */
	bool (*runs_here)();

	/* root[i] for a[i], i < n, with the scalar functions' bits; each
	 * chunk reads its arguments before it writes their roots, so root
	 * may be a. */
	void (*cube_roots)(std::size_t n, const double *a, double *root);
	void (*square_roots)(std::size_t n, const double *a, double *root);
};

/* What a kernel file defines where its instruction set does not exist:
 * a kernel that never runs. */
inline bool never_runs()
{
	return false;
}

inline void never_called(std::size_t, const double *, double *)
{
	__builtin_trap();
}

constexpr Kernel absent_kernel(const char *name)
{
	return Kernel{.name = name,
	              .runs_here = never_runs,
	              .cube_roots = never_called,
	              .square_roots = never_called};
}

#define TAVO_DECLARE_KERNEL(name) extern const Kernel name##_kernel;
TAVO_KERNELS(TAVO_DECLARE_KERNEL)
TAVO_TEST_KERNELS(TAVO_DECLARE_KERNEL)
#undef TAVO_DECLARE_KERNEL

/* Best first; the last, portable, runs everywhere. */
std::span<const Kernel *const> kernels();

/* The first of kernels() that runs here, chosen anew on each call. */
const Kernel &best_kernel();

/* The array functions on a given kernel. */
inline void cube_roots(const Kernel &k, std::size_t n, const double *a,
                       double *root)
{
	k.cube_roots(n, a, root);
}

inline void square_roots(const Kernel &k, std::size_t n, const double *a,
                         double *root)
{
	k.square_roots(n, a, root);
}

} // namespace tavo

#endif /* TAVO_KERNEL_H */
