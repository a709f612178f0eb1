// SPDX-License-Identifier: MIT
/*
 * A kernel's division by 3 as its passes make it, where it makes it
 * without the divide (third.h), for the kernel test that compares it with
 * the divide.  Not part of the Kernel interface: the array code never asks
 * for it, and of the library's files only the kernels that define it
 * include this header.
 */
#ifndef TAVO_DIVISION_BY_THREE_H
#define TAVO_DIVISION_BY_THREE_H

#include "kernel.h"

#include <cstddef>

namespace tavo
{

struct DivisionByThree {
	/* q[i] = d[i] / 3 as the kernel's passes compute it, by the scheme
	 * of third.h they use, or with `blind` as its blind passes divide
	 * (d[i] positive); null where its instruction set does not exist. */
	void (*thirds)(std::size_t n, const double *d, double *q, bool blind,
	               bool rounding_down);
	/* The least magnitude for which thirds holds (and 0). */
	double from;
};

/* Defined beside their kernels (kernel_avx2.cpp, kernel_avx512.cpp,
 * kernel_neon.cpp, kernel_vsx.cpp, kernel_z13.cpp). */
extern const DivisionByThree avx2_division_by_three;
extern const DivisionByThree avx512_division_by_three;
extern const DivisionByThree neon_division_by_three;
extern const DivisionByThree vsx_division_by_three;
extern const DivisionByThree z13_division_by_three;

/* Kernel k's division by 3, or null where it divides with the divide (the
 * portable and emulated kernels, and any kernel not named here). */
inline const DivisionByThree *division_by_three(const Kernel &k)
{
	const DivisionByThree *d =
	    &k == &avx512_kernel ? &avx512_division_by_three
	    : &k == &avx2_kernel ? &avx2_division_by_three
	    : &k == &neon_kernel ? &neon_division_by_three
	    : &k == &vsx_kernel  ? &vsx_division_by_three
	    : &k == &z13_kernel  ? &z13_division_by_three
	                         : nullptr;
	return d && d->thirds ? d : nullptr;
}

} // namespace tavo

#endif /* TAVO_DIVISION_BY_THREE_H */
