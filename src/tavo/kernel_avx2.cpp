// SPDX-License-Identifier: MIT
/*
 * The AVX2 kernel: the lanes' algorithm (lanes.h and the files beside it)
 * in the AVX2 words (words_avx2.h), eight lanes to a pair of 256-bit
 * vectors, with vector masks for the lanes still going: the same
 * algorithm as the AVX-512 kernel's, on the same lanes, so everything
 * that kernel takes over from the array code (cube roots near 1 and of the
 * middle range straight from the arguments, the far jobs' first pass and
 * plan, the square roots packed), this one takes over too.  Its division
 * by 3 runs on the multiply-add units, by (A) of third.h in the full
 * passes and by (B) in the blind ones.  Needs AVX2 and FMA; on other
 * processors the kernel says it does not run.
 */

#include "division_by_three.h"
#include "kernel.h"
#include "third.h"
#include "words_avx2.h"

#ifdef TAVO_AVX2

#include "lanes_kernel.h"

namespace tavo
{
namespace
{

bool has_avx2()
{
	return __builtin_cpu_supports("avx2") &&
	       __builtin_cpu_supports("fma") &&
	       __builtin_cpu_supports("popcnt");
}

using W = Avx2Words;

} // namespace

extern const Kernel avx2_kernel = lanes::kernel<W>("avx2", has_avx2);

/* (A) holds from the least normal number on, and (B) from 2^-966, which
 * the kernel test of divisions checks for its blind rows; to nearest the
 * full passes' (B) meets the divide from the least normal number on in
 * that test too (proved from 2^-966, below every pass's d). */
extern const DivisionByThree avx2_division_by_three = {
    .thirds = lanes::thirds<W>, .from = least_normal};

} // namespace tavo

#else /* no AVX2 on this architecture */

namespace tavo
{
extern const Kernel avx2_kernel = absent_kernel("avx2");
extern const DivisionByThree avx2_division_by_three = {.thirds = nullptr,
                                                       .from = 0.0};
} // namespace tavo

#endif
