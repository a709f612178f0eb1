// SPDX-License-Identifier: MIT
/*
 * A kernel made of the lanes' algorithm over a set of words W: every entry
 * of the Kernel interface the lanes take, so that an instantiation names
 * only what differs (its name and whether the processor runs it).
 * Included after the words header, whose attributes the lanes' templates
 * take.
 */
#ifndef TAVO_LANES_KERNEL_H
#define TAVO_LANES_KERNEL_H

#include "kernel.h"
#include "lanes_cube.h"
#include "lanes_passes.h"
#include "lanes_square.h"

namespace tavo::lanes
{
namespace
{

template <class W>
constexpr Kernel kernel(const char *name, bool (*runs_here)())
{
	return {.name = name,
	        .block = block,
	        .runs_here = runs_here,
	        .blind = blind<W>,
	        .cube_full = cube_full<W>,
	        .square_full = square_full<W>,
	        .cube_near_one = cube_near_one<W>,
	        .cube_mid = cube_mid<W>,
	        .cube_far = cube_far<W>,
	        .square_lanes = square_lanes<W>};
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_KERNEL_H */
