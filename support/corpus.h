// SPDX-License-Identifier: MIT
// Argument sets fixed by their seeds and sizes alone: the same doubles on
// every machine and in every build, so that a fingerprint made of them on
// one machine can be checked on another.
#ifndef TAVO_SUPPORT_CORPUS_H
#define TAVO_SUPPORT_CORPUS_H

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace tavo_args
{

// Any 64-bit pattern: NaNs, infinities, zeros, subnormals, both signs.
inline std::vector<double> random_bit_patterns(std::uint64_t seed, long n)
{
	std::mt19937_64 rng(seed);
	std::vector<double> v;
	v.reserve(static_cast<std::size_t>(n));
	for (long i = 0; i < n; ++i)
		v.push_back(std::bit_cast<double>(rng()));
	return v;
}

// Every binade of both signs (NaN and inf patterns included): its ends and
// `random` random significands.
inline std::vector<double> every_binade(std::uint64_t seed, int random)
{
	std::mt19937_64 rng(seed);
	const std::uint64_t frac_mask = (1ull << 52) - 1;
	std::vector<double> v;
	for (std::uint64_t e = 0; e <= 2047; ++e) {
		std::vector<std::uint64_t> fracs = {
		    0, 1, 2, frac_mask, frac_mask - 1, 1ull << 51};
		for (int i = 0; i < random; ++i)
			fracs.push_back(rng() & frac_mask);
		for (std::uint64_t f : fracs)
			for (std::uint64_t sign : {0ull, 1ull})
				v.push_back(std::bit_cast<double>(sign << 63 |
				                                  e << 52 | f));
	}
	return v;
}

// Tiny arguments: smallest, small multiples and largest subnormals, the
// smallest normal, random bit patterns below 2^-540 and a dense window
// between the round-to-nearest limit and 2^-540.
inline std::vector<double> tiny_cube_root_arguments()
{
	std::vector<double> args = {
	    0x1p-1074,               // smallest subnormal
	    0x0.0000000000003p-1022, // three times it
	    0x0.fffffffffffffp-1022, // largest subnormal
	    0x1p-1022,               // smallest normal
	    0x1p-1000,
	    0x1.6a09e667f3bcbp-541,
	    0x1.6a09e667f3bccp-541,
	    0x1.6a09e667f3bcdp-541,
	    0x1.fffffffffffffp-541,
	    0x1p-540,
	};
	std::mt19937_64 rng(5813385386015314);
	const std::uint64_t limit = std::bit_cast<std::uint64_t>(0x1p-540);
	for (int i = 0; i < 4000; ++i)
		args.push_back(std::bit_cast<double>(1 + rng() % (limit - 1)));
	const std::uint64_t window =
	    std::bit_cast<std::uint64_t>(0x1.6a09e667f3bcdp-541);
	for (int i = 0; i < 1000; ++i)
		args.push_back(
		    std::bit_cast<double>(window + rng() % (limit - window)));
	return args;
}

} // namespace tavo_args

#endif
