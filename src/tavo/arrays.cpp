// SPDX-License-Identifier: MIT
/*
 * _TavoCubeRootArray(n, a, root), _TavoSquareRootArray(n, a, root): the
 * roots of whole arrays, root[i] with the bits the scalar function returns
 * for a[i] in the same rounding mode, by the first kernel of the list
 * (kernel_list.h) that the processor runs: the frame of chunks.h over that
 * kernel's stages.  No allocation, no state: the kernel is chosen on each
 * call.
 */

#include "tavo/roots.h"

#include "iteration.h"
#include "kernel.h"

#include <cstddef>

namespace tavo
{
namespace
{

#define TAVO_LISTED(name) &name##_kernel,
const Kernel *const list[] = {TAVO_KERNELS(TAVO_LISTED)};
#undef TAVO_LISTED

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
