// SPDX-License-Identifier: MIT
// The arguments of the benchmark's tables: log-uniform over a range, of
// one sign or both, from a fixed seed, so that every program that reports
// on "[1e-6,1e6]" (the times, the floor's pass counts) means the same 4096
// doubles.
#ifndef TAVO_BENCH_RANGES_H
#define TAVO_BENCH_RANGES_H

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace tavo_bench
{

inline constexpr std::size_t count = 4096;

inline std::vector<double> log_uniform(double lo, double hi,
                                       bool both_signs = false)
{
	std::mt19937_64 rng(42);
	std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
	std::vector<double> v(count);
	for (double &x : v) {
		x = std::exp(u(rng));
		if (both_signs && rng() % 2)
			x = -x;
	}
	return v;
}

struct Range {
	const char *name;
	double lo, hi;
	bool both_signs;
};

inline constexpr Range ranges[] = {
    {"[0.5,2]", 0.5, 2.0, false},
    {"[1e-6,1e6]", 1e-6, 1e6, false},
    {"[1e-300,1e300]", 1e-300, 1e300, false},
    {"+-[0.5,2]", 0.5, 2.0, true},
    {"+-[1e-6,1e6]", 1e-6, 1e6, true},
    {"+-[1e-300,1e300]", 1e-300, 1e300, true},
};

} // namespace tavo_bench

#endif
