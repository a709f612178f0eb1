// SPDX-License-Identifier: MIT
/*
 * The emulated kernel: the lanes' algorithm (lanes.h and the files beside
 * it) in the emulated words (words_emulated.h), plain C++ on eight lanes,
 * the same algorithm as the AVX-512 kernel's on the same lane shape, with
 * the divide for its division by 3.  It is not in the list the array
 * functions choose from: no faster than the portable kernel, it is there
 * so that every machine runs, and tests, the algorithm the AVX-512 kernel
 * runs, whatever instruction sets it has.
 */

#include "kernel.h"
#include "words_emulated.h"

#include "lanes_cube.h"
#include "lanes_passes.h"
#include "lanes_square.h"

namespace tavo
{
namespace
{

using W = EmulatedWords;

} // namespace

extern const Kernel emulated_kernel = {
    .name = "emulated",
    .block = lanes::wide,
    .runs_here = always_runs,
    .blind = lanes::blind<W>,
    .cube_full = lanes::cube_full<W>,
    .square_full = lanes::square_full<W>,
    .cube_near_one = lanes::cube_near_one<W>,
    .cube_mid = lanes::cube_mid<W>,
    .cube_far = lanes::cube_far<W>,
    .square_lanes = lanes::square_lanes<W>,
    .thirds = nullptr,
    .thirds_from = 0.0,
};

} // namespace tavo
