// SPDX-License-Identifier: MIT
// tavo-least-passes: the rows of mid_least_passes (src/tavo/mid_passes.h),
// the least passes the iteration makes in each cell of magnitudes from
// 2^-20 to 2^35, a binade cut in sixteen by its top four fraction bits,
// over the four rounding modes: on the grid ref::least_cube_passes takes
// and 4096 more doubles of each cell.
#include "reference.h"
#include "rounding_modes.h"

#include <algorithm>
#include <cfenv>
#include <cstdio>

int main()
{
	for (int e = -20; e < 35; ++e) {
		std::printf("\t{");
		for (int t = 0; t < 16; ++t) {
			long least = 1000;
			for (const tavo_tools::Mode &m : tavo_tools::modes) {
				std::fesetround(m.mode);
				least = std::min(
				    least, ref::least_cube_passes(e, t, 4096));
				std::fesetround(FE_TONEAREST);
			}
			std::printf("%ld%s", least, t < 15 ? ", " : "");
		}
		std::printf("}, /* [2^%d, 2^%d) */\n", e, e + 1);
	}
}
