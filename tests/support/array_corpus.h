// SPDX-License-Identifier: MIT
// Arguments for the array functions: every kind the scalar ones handle, in
// an order that mixes them within each chunk.
#ifndef TAVO_TESTS_ARRAY_CORPUS_H
#define TAVO_TESTS_ARRAY_CORPUS_H

#include "arguments.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tavo_args
{

// Random bit patterns, every binade of both signs, log-uniform numbers on
// [0.5, 2], [1e-6, 1e6] and [1e-300, 1e300], the tiny cube-root arguments,
// the switch neighbourhoods and the arguments whose stop test meets
// equality, shuffled.
inline std::vector<double> array_corpus(std::uint64_t seed)
{
	std::vector<double> v = random_bit_patterns(seed, scaled(20000));
	auto add = [&v](const std::vector<double> &w) {
		v.insert(v.end(), w.begin(), w.end());
	};
	add(thin(every_binade(seed + 1, 0)));
	add(thin(tiny_cube_root_arguments()));
	add(switch_neighbourhoods(seed + 2, static_cast<int>(scaled(8, 1)),
	                          static_cast<int>(scaled(16))));
	add(stop_test_equality_arguments());
	// The doubles nearest 2^-4.5 and 2^4.5, whose first guess is nearly
	// their root: one or two passes, fewer than their class says.
	for (int e : {-5, 4}) {
		double x = std::ldexp(std::sqrt(2.0), e);
		for (int k = 0; k < 3; ++k)
			x = std::nextafter(x, 0.0);
		for (int k = 0; k < 7; ++k, x = std::nextafter(x, 1e9)) {
			v.push_back(x);
			v.push_back(-x);
		}
	}
	std::mt19937_64 rng(seed + 3);
	const double ranges[][2] = {{0.5, 2.0}, {1e-6, 1e6}, {1e-300, 1e300}};
	for (const auto &r : ranges) {
		std::uniform_real_distribution<double> u(std::log(r[0]),
		                                         std::log(r[1]));
		for (long i = 0; i < scaled(4000); ++i) {
			double x = std::exp(u(rng));
			v.push_back(i % 2 ? -x : x);
		}
	}
	std::shuffle(v.begin(), v.end(), rng);
	// Then, at multiples of 64 elements, blocks of 64 magnitudes near 1
	// (including the ends of [2^-5, 2^10], which vector kernels may take
	// in blocks of their own, of 32 or 64), of both signs, every other
	// block with one element from elsewhere: just outside that range,
	// zero, NaN, inf, a subnormal or a tiny cube-root argument.
	v.resize((v.size() + 63) / 64 * 64, 1.0);
	std::uniform_real_distribution<double> near(std::log(0x1p-5),
	                                            std::log(0x1p10));
	const double outsiders[] = {std::nextafter(0x1p-5, 0.0),
	                            std::nextafter(0x1p10, 2e3),
	                            0.0,
	                            -0.0,
	                            std::nan(""),
	                            HUGE_VAL,
	                            0x1p-1070,
	                            0x1p-600,
	                            1e300};
	for (int b = 0; b < 64; ++b)
		for (int i = 0; i < 64; ++i) {
			double x = i == 0   ? 0x1p-5
			           : i == 1 ? 0x1p10
			                    : std::exp(near(rng));
			if (b % 2 == 1 && i == b % 64)
				x = outsiders[(b / 2) % std::size(outsiders)];
			v.push_back(rng() % 2 ? -x : x);
		}
	return v;
}

} // namespace tavo_args

#endif
