// SPDX-License-Identifier: MIT
/*
 * The portable kernel: plain C++ over groups of `lanes` elements, which the
 * compiler may vectorise, and independent chains for an out-of-order core
 * where it does not.  Every lane makes the scalar operations of
 * iteration.h, the divide included.  Runs on every processor.
 */

#include "chunks.h"
#include "iteration.h"
#include "kernel.h"
#include "kernel_parts.h"

#include <algorithm>
#include <cstddef>

namespace tavo
{
namespace portable
{
namespace
{

constexpr std::size_t lanes = 8;

void blind(Job *jobs, const std::uint16_t *order, std::size_t n, bool)
{
	for (std::size_t first = 0; first < n; first += lanes) {
		std::size_t m = std::min(lanes, n - first);
		const std::uint16_t *o = order + first;
		/* By decreasing count: the first lane's is the group's. */
		for (int step = 0; step < jobs[o[0]].blind; ++step)
			for (std::size_t l = 0; l < m; ++l) {
				Job &j = jobs[o[l]];
				if (step >= j.blind)
					continue;
				double p = j.lands_below ? below(j.g) : j.g;
				j.g = j.g - p / 3.0;
			}
	}
}

template <bool cube>
void full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	for (std::size_t first = 0; first < n; first += lanes) {
		std::size_t m = std::min(lanes, n - first);
		const std::uint16_t *o = order + first;
		/* The group's lanes in local arrays, all `lanes` of them, so
		 * that the rounds below are plain loops over arrays; a lane
		 * with no job going holds the exact fixed point g = x = 1. */
		double g[lanes], x[lanes];
		bool going[lanes];
		for (std::size_t l = 0; l < lanes; ++l) {
			going[l] = lane_going(jobs, o, m, l);
			g[l] = going[l] ? jobs[o[l]].g : 1.0;
			x[l] = going[l] ? jobs[o[l]].x : 1.0;
		}
		/* Every lane computes a pass each round and keeps it only
		 * while it is going: no branch on a lane's state. */
		for (bool any = true; any;) {
			long making = 0;
			for (std::size_t l = 0; l < lanes; ++l) {
				double next = g[l];
				double delta = cube ? cbrt_pass(x[l], next)
				                    : sqrt_pass(x[l], next);
				bool more = another_pass(delta, next);
				making += going[l];
				g[l] = going[l] ? next : g[l];
				going[l] = going[l] & more;
			}
			TAVO_TRACE(round, making, 0.0);
			(void)making;
			any = false;
			for (std::size_t l = 0; l < lanes; ++l)
				any |= going[l];
		}
		keep_estimates(jobs, o, m, g);
	}
}

} // namespace
} // namespace portable

namespace
{

/* Its stages: the passes only; the frame makes everything else in
 * scalar code. */
struct Stages {
	static constexpr auto blind = portable::blind;
	static constexpr auto cube_full = portable::full<true>;
	static constexpr auto square_full = portable::full<false>;
};

bool everywhere()
{
	return true;
}

} // namespace

extern const Kernel portable_kernel = {
    .name = "portable",
    .runs_here = everywhere,
    .cube_roots = chunks::cube_roots<Stages>,
    .square_roots = chunks::square_roots<Stages>,
};

/* Its division by 3 is the divide. */
extern const KernelParts portable_parts = {
    .thirds = nullptr, .thirds_from = 0.0, .blind = portable::blind};

} // namespace tavo
