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

#include "kernel.h"
#include "third.h"
#include "words_avx512.h"

#ifdef TAVO_AVX512

#include "lanes_cube.h"
#include "lanes_passes.h"
#include "lanes_square.h"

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

extern const Kernel avx512_kernel = {
    .name = "avx512",
    .block = lanes::wide,
    .runs_here = has_avx512,
    .blind = lanes::blind<W>,
    .cube_full = lanes::cube_full<W>,
    .square_full = lanes::square_full<W>,
    .cube_near_one = lanes::cube_near_one<W>,
    .cube_mid = lanes::cube_mid<W>,
    .cube_far = lanes::cube_far<W>,
    .square_lanes = lanes::square_lanes<W>,
    .thirds = lanes::thirds<W>,
    .thirds_from = third::least_blind_dividend,
};

} // namespace tavo

#else /* no AVX-512 on this architecture */

namespace tavo
{
extern const Kernel avx512_kernel = absent_kernel("avx512");
} // namespace tavo

#endif
