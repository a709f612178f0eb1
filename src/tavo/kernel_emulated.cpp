// SPDX-License-Identifier: MIT
/*
 * The emulated kernel: the lanes' algorithm (lanes.h and the files beside
 * it) in the emulated words (words_emulated.h), plain C++ on eight lanes,
 * the same algorithm as the AVX-512 kernel's on the same lane shape, with
 * the divide for its division by 3.  It is not in the list the array
 * functions choose from: no faster than the portable kernel, it is there
 * so that every machine runs, and tests, the algorithm the AVX-512 kernel
 * runs, whatever instruction sets it has.  It is not shipped, but it keeps
 * the arrays' stack bounds all the same (words_emulated.h tells how), and
 * the stack tests hold it to them as they hold the shipped kernels.
 */

#include "kernel.h"
#include "words_emulated.h"

#include "lanes_kernel.h"

namespace tavo
{
namespace
{

using W = EmulatedWords;

} // namespace

/* Its division by 3 is the divide itself: nothing for the kernel test of
 * divisions to check, so no DivisionByThree (division_by_three.h). */
extern const Kernel emulated_kernel = lanes::kernel<W>("emulated", always_runs);

} // namespace tavo
