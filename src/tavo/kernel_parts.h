// SPDX-License-Identifier: MIT
/*
 * Parts of a kernel that the array functions never ask for, for the kernel
 * test of divisions and the benchmark of the blind passes' floor: its
 * division by 3 as its passes make it, where it makes it without the
 * divide (third.h), and its blind passes on their own.  Not part of the
 * Kernel interface; every kernel file defines its parts beside its kernel
 * (<name>_parts), and only tests and benchmarks include this header.
 */
#ifndef TAVO_KERNEL_PARTS_H
#define TAVO_KERNEL_PARTS_H

#include "job.h"
#include "kernel.h"

#include <cstddef>
#include <cstdint>

namespace tavo
{

struct KernelParts {
	/* q[i] = d[i] / 3 as the kernel's passes compute it, by the scheme
	 * of third.h they use, or with `blind` as its blind passes divide
	 * (d[i] positive); null where the kernel divides with the divide or
	 * its instruction set does not exist. */
	void (*thirds)(std::size_t n, const double *d, double *q, bool blind,
	               bool rounding_down);
	/* The least magnitude for which thirds holds (and 0). */
	double thirds_from;
	/* The stages' blind passes (chunks.h); null where the instruction
	 * set does not exist. */
	void (*blind)(Job *jobs, const std::uint16_t *order, std::size_t n,
	              bool rounding_down);
};

#define TAVO_DECLARE_PARTS(name) extern const KernelParts name##_parts;
TAVO_KERNELS(TAVO_DECLARE_PARTS)
TAVO_TEST_KERNELS(TAVO_DECLARE_PARTS)
#undef TAVO_DECLARE_PARTS

/* The parts of kernel k, one of the list or a test kernel. */
inline const KernelParts &parts_of(const Kernel &k)
{
#define TAVO_PARTS_OF(name)                                                    \
	if (&k == &name##_kernel)                                              \
		return name##_parts;
	TAVO_KERNELS(TAVO_PARTS_OF)
	TAVO_TEST_KERNELS(TAVO_PARTS_OF)
#undef TAVO_PARTS_OF
	__builtin_trap();
}

} // namespace tavo

#endif /* TAVO_KERNEL_PARTS_H */
