// SPDX-License-Identifier: MIT
// tavo-ftz: what flush-to-zero and denormals-are-zero do to the roots.
//
// The library assumes gradual underflow.  A process in which anything has
// set the x86 MXCSR flags FTZ (results that would be subnormal become
// zero) or DAZ (subnormal operands are read as zero) -- any program or
// shared library built with -ffast-math sets both at start-up -- gets other
// results for subnormal arguments.  This tool shows them side by side:
// it sets the flags itself, around the calls, and restores them.

#include "tavo/roots.h"

#include <cstdio>

#if defined(__SSE2__)
#include <xmmintrin.h>

namespace
{

constexpr unsigned ftz = 0x8000; // MXCSR bit 15
constexpr unsigned daz = 0x0040; // MXCSR bit 6

struct Row {
	double cbrt, sqrt;
};

Row under(unsigned flags, double a)
{
	unsigned saved = _mm_getcsr();
	_mm_setcsr(saved | flags);
	// volatile: the calls must happen while the flags are set.
	volatile double x = a;
	Row r{_TavoCubeRoot(x), _TavoSquareRoot(x)};
	_mm_setcsr(saved);
	return r;
}

} // namespace

int main()
{
	const double args[] = {0x1p-1074, 0x1.8p-1050, 0x0.fffffffffffffp-1022,
	                       0x1p-1022, 0x1p-1000};
	std::printf("%-24s %-8s %-24s %-24s\n", "argument", "mode",
	            "_TavoCubeRoot", "_TavoSquareRoot");
	for (double a : args) {
		const struct {
			const char *name;
			unsigned flags;
		} modes[] = {
		    {"gradual", 0}, {"FTZ", ftz}, {"FTZ+DAZ", ftz | daz}};
		for (const auto &m : modes) {
			Row r = under(m.flags, a);
			std::printf("%-24a %-8s %-24a %-24a\n", a, m.name,
			            r.cbrt, r.sqrt);
		}
	}
	return 0;
}
#else
int main()
{
	std::puts("tavo-ftz: this machine has no SSE control register to set");
	return 0;
}
#endif
