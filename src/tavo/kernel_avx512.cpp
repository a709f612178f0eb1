// SPDX-License-Identifier: MIT
/*
 * The AVX-512 kernel: the lanes' algorithm (lanes.h and the files beside
 * it) in the AVX-512 words (words_avx512.h), eight lanes to a 512-bit
 * vector, with mask registers for the lanes still going.  Needs AVX-512 F
 * (all it uses), with the operating system saving the 512-bit state;
 * elsewhere the kernel says it does not run.  Beyond the full and blind
 * passes it takes over what the array code does in scalar code elsewhere,
 * where lanes pay:
 *   cube roots of magnitudes in [2^-20, 2^35) straight from the arguments,
 *     sorted by the full passes they have left, each sorted group starting
 *     with the passes all its lanes surely make, untested, and the far
 *     cube-root jobs' first pass, stop test and plan (lanes_cube.h);
 *   square roots of blocks of positive normal numbers as they lie, and of
 *     mixed blocks packed into full groups (lanes_square.h).
 * Each says there why it keeps the scalar function's operations.
 */

#include "division_by_three.h"
#include "kernel.h"
#include "third.h"
#include "words_avx512.h"

#ifdef TAVO_AVX512

#include "lanes_kernel.h"

namespace tavo
{
namespace
{

bool has_avx512()
{
	/* GCC's and clang's checks include the operating system's saving of
	 * the 512-bit registers (XCR0). */
	return __builtin_cpu_supports("avx512f");
}

using W = Avx512Words;

} // namespace

extern const Kernel avx512_kernel = lanes::kernel<W>("avx512", has_avx512);

/* (C) holds from 2^-966 on, where every pass's dividend lies. */
extern const DivisionByThree avx512_division_by_three = {
    .thirds = lanes::thirds<W>, .from = third::least_blind_dividend};

} // namespace tavo

#else /* no AVX-512 on this architecture */

namespace tavo
{
extern const Kernel avx512_kernel = absent_kernel("avx512");
extern const DivisionByThree avx512_division_by_three = {.thirds = nullptr,
                                                         .from = 0.0};
} // namespace tavo

#endif
