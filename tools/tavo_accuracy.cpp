// SPDX-License-Identifier: MIT
// tavo-accuracy: accuracy of both roots per decade of arguments, measured
// with exact integer arithmetic (GMP), in each rounding mode.
//
//   tavo-accuracy [--per-decade N] [--seed S] [--rounding MODE]
//
// N defaults to 2000; MODE is nearest, upward, downward, towardzero or all
// (the default).  For each decade [10^d, 10^(d+1)) of positive doubles it
// draws N arguments uniformly over the bit patterns in it (so roughly
// log-uniform; the same arguments in every mode), computes the roots in the
// mode, and prints the share of results that are the true root correctly
// rounded to nearest and the largest error in ulps of the result, for the
// cube root and the square root.  Only the roots run in the chosen mode; the
// oracle is exact integer arithmetic.

#include "oracle.h"
#include "rounding_modes.h"
#include "tavo/roots.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

namespace
{

struct Tally {
	long count = 0, rounded = 0;
	double worst = 0.0;

	void add(double y, unsigned n, double a)
	{
		++count;
		if (oracle::correctly_rounded(y, n, a))
			++rounded;
		worst = std::max(worst, std::fabs(oracle::ulp_error(y, n, a)));
	}
};

// Bit pattern of the double nearest 10^d; for powers
// above DBL_MAX, that of +inf: one past the largest finite double.
std::uint64_t power_of_ten_bits(int d)
{
	if (d > 308)
		return std::bit_cast<std::uint64_t>(
		    static_cast<double>(INFINITY));
	char text[16];
	int len = std::snprintf(text, sizeof text, "1e%d", d);
	double x = 0.0;
	std::from_chars(text, text + len, x);
	return std::bit_cast<std::uint64_t>(x);
}

using tavo_tools::Mode;
using tavo_tools::modes;

// One table: every decade, then all of them.
void report(const Mode &mode, long per_decade, unsigned long long seed)
{
	std::mt19937_64 rng(seed);
	Tally all_cbrt, all_sqrt;
	std::printf("# rounding %s: seed %llu, %ld arguments per decade\n",
	            mode.name, seed, per_decade);
	std::printf("%-22s %10s %10s %10s %10s\n", "decade", "cbrt CR %",
	            "cbrt ulp", "sqrt CR %", "sqrt ulp");
	for (int d = -324; d <= 308; ++d) {
		// Bounds as bit patterns; the subnormal decades start at the
		// smallest subnormal and the top one ends at DBL_MAX.
		std::uint64_t lo = d == -324 ? 1 : power_of_ten_bits(d);
		std::uint64_t hi = d == 308 ? power_of_ten_bits(309)
		                            : power_of_ten_bits(d + 1);
		if (hi <= lo)
			continue;
		Tally c, s;
		for (long i = 0; i < per_decade; ++i) {
			double a =
			    std::bit_cast<double>(lo + rng() % (hi - lo));
			std::fesetround(mode.mode);
			double cbrt = _TavoCubeRoot(a);
			double sqrt = _TavoSquareRoot(a);
			std::fesetround(FE_TONEAREST);
			c.add(cbrt, 3, a);
			s.add(sqrt, 2, a);
		}
		char name[32];
		std::snprintf(name, sizeof name, "[1e%d, 1e%d)", d, d + 1);
		std::printf("%-22s %10.2f %10.3f %10.2f %10.3f\n", name,
		            100.0 * c.rounded / c.count, c.worst,
		            100.0 * s.rounded / s.count, s.worst);
		for (const Tally *t : {&c, &s}) {
			Tally &all = t == &c ? all_cbrt : all_sqrt;
			all.count += t->count;
			all.rounded += t->rounded;
			all.worst = std::max(all.worst, t->worst);
		}
	}
	std::printf("%-22s %10.2f %10.3f %10.2f %10.3f\n\n", "all",
	            100.0 * all_cbrt.rounded / all_cbrt.count, all_cbrt.worst,
	            100.0 * all_sqrt.rounded / all_sqrt.count, all_sqrt.worst);
}

} // namespace

int main(int argc, char **argv)
{
	long per_decade = 2000;
	unsigned long long seed = 20261222;
	std::string_view which = "all";
	for (int i = 1; i < argc; ++i) {
		if (!std::strcmp(argv[i], "--per-decade") && i + 1 < argc) {
			per_decade = std::strtol(argv[++i], nullptr, 10);
		} else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
			seed = std::strtoull(argv[++i], nullptr, 0);
		} else if (!std::strcmp(argv[i], "--rounding") &&
		           i + 1 < argc) {
			which = argv[++i];
		} else {
			std::fprintf(stderr,
			             "usage: tavo-accuracy [--per-decade N] "
			             "[--seed S] [--rounding MODE|all]\n");
			return 2;
		}
	}
	if (per_decade < 1) {
		std::fprintf(stderr, "tavo-accuracy: --per-decade must be "
		                     "at least 1\n");
		return 2;
	}
	bool any = false;
	for (const Mode &m : modes)
		if (which == "all" || which == m.name) {
			report(m, per_decade, seed);
			any = true;
		}
	if (!any) {
		std::fprintf(stderr, "tavo-accuracy: unknown rounding mode\n");
		return 2;
	}
	return 0;
}
