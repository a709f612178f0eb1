// SPDX-License-Identifier: MIT
/*
 * The VSX kernel: the lanes' algorithm (lanes.h and the files beside it)
 * in the VSX words (words_vsx.h), eight lanes to four 128-bit vectors, with
 * vector masks for the lanes still going: the same algorithm as the
 * AVX-512, AVX2 and NEON kernels', on the same lanes, so everything those
 * take over from the array code, this one takes over too.  Its division
 * by 3 runs on the multiply-add unit, by (A) of third.h in the full passes
 * (by (B) there when rounding to nearest) and by (B) in the blind ones.
 * Every ppc64le processor has VSX, so it runs wherever it is built; on
 * other architectures the kernel says it does not run.
 */

#include "division_by_three.h"
#include "kernel.h"
#include "third.h"
#include "words_vsx.h"

#ifdef TAVO_VSX

#include "lanes_kernel.h"

namespace tavo
{
namespace
{
using W = VsxWords;
} // namespace

extern const Kernel vsx_kernel = lanes::kernel<W>("vsx", always_runs);

/* (A) holds from the least normal number on, and (B) from 2^-966, which
 * the kernel test of divisions checks for its blind rows. */
extern const DivisionByThree vsx_division_by_three = {
    .thirds = lanes::thirds<W>, .from = least_normal};

} // namespace tavo

#else /* not little-endian 64-bit POWER */

namespace tavo
{
extern const Kernel vsx_kernel = absent_kernel("vsx");
extern const DivisionByThree vsx_division_by_three = {.thirds = nullptr,
                                                      .from = 0.0};
} // namespace tavo

#endif
