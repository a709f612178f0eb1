// tavo-accuracy: accuracy of both roots per decade of arguments, measured
// with exact integer arithmetic (GMP), in round-to-nearest.
//
//   tavo-accuracy [--per-decade N] [--seed S]     (N defaults to 2000)
//
// For each decade [10^d, 10^(d+1)) of positive doubles it draws N arguments
// uniformly over the bit patterns in it (so roughly log-uniform), and prints
// the share of results that are correctly rounded and the largest error in
// ulps of the result, for the cube root and the square root.

#include "oracle.h"
#include "tavo/roots.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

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

} // namespace

int main(int argc, char **argv)
{
	long per_decade = 2000;
	unsigned long long seed = 20261222;
	for (int i = 1; i < argc; ++i) {
		if (!std::strcmp(argv[i], "--per-decade") && i + 1 < argc) {
			per_decade = std::strtol(argv[++i], nullptr, 10);
		} else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
			seed = std::strtoull(argv[++i], nullptr, 0);
		} else {
			std::fprintf(stderr,
			             "usage: tavo-accuracy [--per-decade N] "
			             "[--seed S]\n");
			return 2;
		}
	}
	if (per_decade < 1) {
		std::fprintf(stderr, "tavo-accuracy: --per-decade must be "
		                     "at least 1\n");
		return 2;
	}

	std::mt19937_64 rng(seed);
	Tally all_cbrt, all_sqrt;
	std::printf("# seed %llu, %ld arguments per decade, round-to-nearest\n",
	            seed, per_decade);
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
			c.add(_TavoCubeRoot(a), 3, a);
			s.add(_TavoSquareRoot(a), 2, a);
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
	std::printf("%-22s %10.2f %10.3f %10.2f %10.3f\n", "all",
	            100.0 * all_cbrt.rounded / all_cbrt.count, all_cbrt.worst,
	            100.0 * all_sqrt.rounded / all_sqrt.count, all_sqrt.worst);
	return 0;
}
