// SPDX-License-Identifier: MIT
/*
 * A kernel made of the lanes' algorithm over a set of words W: its stages
 * (chunks.h) are the lanes' functions, and the frame of chunks.h over them
 * makes its array functions.  Included after the words header, whose
 * attributes the lanes' templates take.
 */
#ifndef TAVO_LANES_KERNEL_H
#define TAVO_LANES_KERNEL_H

#include "chunks.h"
#include "kernel.h"
#include "kernel_parts.h"
#include "lanes_cube.h"
#include "lanes_passes.h"
#include "lanes_square.h"

namespace tavo::lanes
{
namespace
{

template <class W> struct Stages {
	static constexpr auto blind = lanes::blind<W>;
	static constexpr auto cube_full = lanes::cube_full<W>;
	static constexpr auto cube_mid = lanes::cube_mid<W>;
	static constexpr auto cube_far = lanes::cube_far<W>;
	static constexpr auto square_lanes = lanes::square_lanes<W>;
	static constexpr auto zero_quotients = lanes::zero_quotients<W>;
};

template <class W> constexpr Kernel kernel(const char *name)
{
	return {.name = name,
	        .runs_here = W::runs_here,
	        .cube_roots = chunks::cube_roots<Stages<W>>,
	        .square_roots = chunks::square_roots<Stages<W>>};
}

/* Words whose division by 3 is the divide define no thirds_from. */
template <class W> constexpr KernelParts parts()
{
	if constexpr (requires { W::thirds_from; })
		return {.thirds = lanes::thirds<W>,
		        .thirds_from = W::thirds_from,
		        .blind = lanes::blind<W>};
	else
		return {.thirds = nullptr,
		        .thirds_from = 0.0,
		        .blind = lanes::blind<W>};
}

} // namespace
} // namespace tavo::lanes

#endif /* TAVO_LANES_KERNEL_H */
