// SPDX-License-Identifier: MIT
/*
 * The NEON kernel: the lanes' algorithm (lanes.h and the files beside it)
 * in the NEON words (words_neon.h), eight lanes to four 128-bit vectors,
 * with vector masks for the lanes still going: the same algorithm as the
 * AVX-512 and AVX2 kernels', on the same lanes, so everything those take
 * over from the array code, this one takes over too.  Its division by 3
 * runs on the multiply-add unit, by (A) of third.h in the full passes and
 * by (B) in the blind ones.  Every AArch64 processor has NEON, so it runs
 * wherever it is built; on other architectures the kernel says it does not
 * run.
 */

#include "division_by_three.h"
#include "kernel.h"
#include "third.h"
#include "words_neon.h"

#ifdef TAVO_NEON

#include "lanes_kernel.h"

namespace tavo
{
namespace
{
using W = NeonWords;
} // namespace

extern const Kernel neon_kernel = lanes::kernel<W>("neon", always_runs);

/* (A) holds from the least normal number on, and (B) from 2^-966, which
 * the kernel test of divisions checks for its blind rows. */
extern const DivisionByThree neon_division_by_three = {
    .thirds = lanes::thirds<W>, .from = least_normal};

} // namespace tavo

#else /* not AArch64 */

namespace tavo
{
extern const Kernel neon_kernel = absent_kernel("neon");
extern const DivisionByThree neon_division_by_three = {.thirds = nullptr,
                                                       .from = 0.0};
} // namespace tavo

#endif
