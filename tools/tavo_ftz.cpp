// SPDX-License-Identifier: MIT
// tavo-ftz: what flush-to-zero and denormals-are-zero do to the roots.
//
// The library assumes gradual underflow.  A process in which anything has
// set the x86 MXCSR flags FTZ (results that would be subnormal become
// zero) or DAZ (subnormal operands are read as zero), or AArch64's FPCR.FZ
// (both at once) -- any program or shared library built with -ffast-math
// sets them at start-up -- gets other results for subnormal arguments.
// This tool shows them side by side: it sets each setting itself, around
// the calls, and restores the register (support/flush.h).

#include "flush.h"

#include "tavo/roots.h"

#include <cstdio>

#ifdef TAVO_FLUSH_CONTROL

namespace
{

struct Row {
	double cbrt, sqrt;
};

Row under(const tavo_fp::FlushSetting *s, double a)
{
	// volatile: the calls must happen while the setting holds.
	volatile double x = a;
	if (!s)
		return {_TavoCubeRoot(x), _TavoSquareRoot(x)};
	tavo_fp::FlushGuard on(*s);
	return {_TavoCubeRoot(x), _TavoSquareRoot(x)};
}

} // namespace

int main()
{
	const double args[] = {0x1p-1074, 0x1.8p-1050, 0x0.fffffffffffffp-1022,
	                       0x1p-1022, 0x1p-1000};
	std::printf("%-24s %-8s %-24s %-24s\n", "argument", "mode",
	            "_TavoCubeRoot", "_TavoSquareRoot");
	for (double a : args) {
		Row r = under(nullptr, a);
		std::printf("%-24a %-8s %-24a %-24a\n", a, "gradual", r.cbrt,
		            r.sqrt);
		for (const tavo_fp::FlushSetting &s : tavo_fp::flush_settings) {
			r = under(&s, a);
			std::printf("%-24a %-8s %-24a %-24a\n", a, s.name,
			            r.cbrt, r.sqrt);
		}
	}
	return 0;
}
#else
int main()
{
	std::printf("tavo-ftz: nothing to show: %s\n",
	            tavo_fp::no_flush_control());
	return 0;
}
#endif
