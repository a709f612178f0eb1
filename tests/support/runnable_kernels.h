// SPDX-License-Identifier: MIT
// The array kernels of the library's list that this processor runs, and the
// emulated kernel (the AVX-512 kernel's algorithm in plain C++, not in the
// list, run everywhere): what every kernel test iterates over, so that a
// kernel added to the list is tested with no edit.
#ifndef TAVO_TESTS_RUNNABLE_KERNELS_H
#define TAVO_TESTS_RUNNABLE_KERNELS_H

#include "tavo/kernel.h"

#include <vector>

namespace tavo_test
{

inline std::vector<const tavo::Kernel *> runnable_kernels()
{
	std::vector<const tavo::Kernel *> v;
	for (const tavo::Kernel *k : tavo::kernels())
		if (k->runs_here())
			v.push_back(k);
	v.push_back(&tavo::emulated_kernel);
	return v;
}

} // namespace tavo_test

#endif
