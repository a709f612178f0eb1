// SPDX-License-Identifier: MIT
// Argument sets for comparing the library with the literal iteration.
#ifndef TAVO_TESTS_ARGUMENTS_H
#define TAVO_TESTS_ARGUMENTS_H

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#ifndef TAVO_TEST_DIVISOR
#define TAVO_TEST_DIVISOR 1
#endif

namespace tavo_args
{

// A corpus size for this build: n natively, n / TAVO_TEST_DIVISOR (at least
// `least`) where every operation is emulated and costs tens of times more.
// The fixed lists (known results, special cases, the digest's) are never
// scaled.
inline long scaled(long n, long least = 0)
{
	long m = n / TAVO_TEST_DIVISOR;
	return m < least ? least : m;
}

inline std::uint64_t seed()
{
	if (const char *s = std::getenv("TAVO_SEED"))
		return std::strtoull(s, nullptr, 0);
	return 0x5eed2026ull;
}

// Every TAVO_TEST_DIVISOR-th element of v (all of it natively).  Applied to
// the per-binade lists, which hold at least 12 arguments a binade, it still
// leaves one in every binade for divisors up to 12.
inline std::vector<double> thin(const std::vector<double> &v)
{
	std::vector<double> out;
	for (std::size_t i = 0; i < v.size(); i += TAVO_TEST_DIVISOR)
		out.push_back(v[i]);
	return out;
}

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

// Dense walks over the places where the kind of pass changes: the
// threshold 1.0 of the first guess; near 22 and 0.044, where the first
// pass starts far above the root or is thrown there; powers of two, whose
// neighbourhoods decide how many halvings are skipped; the limit of the
// mended tiny cube-root range and 2^-540, below which the first guess
// squared rounds to zero in downward rounding; the ends of the finite
// range.  Each centre gets its `walk` neighbours on either side, both
// signs, and `spread` random values within 2^39 ulps.
inline std::vector<double> switch_neighbourhoods(std::uint64_t seed, int walk,
                                                 int spread)
{
	std::vector<double> centres = {1.0,
	                               22.0,
	                               0.044,
	                               21.5,
	                               0.0441,
	                               0x1p-540,
	                               0x1p-1022,
	                               0x1p-1074,
	                               0x1.6a09e667f3bcdp-541,
	                               0x1.fffffffffffffp+1023};
	for (int k = -1074; k <= 1023; k += 7)
		centres.push_back(std::ldexp(1.0, k));
	for (int k = -1000; k <= 1000; k += 50)
		centres.push_back(std::ldexp(1.5, k));
	std::mt19937_64 rng(seed);
	std::vector<double> v;
	for (double x : centres) {
		std::uint64_t b = std::bit_cast<std::uint64_t>(x);
		for (std::uint64_t d = 0; d < static_cast<std::uint64_t>(walk);
		     ++d)
			for (std::uint64_t p : {b - d, b + d}) {
				double y = std::bit_cast<double>(p);
				if (std::isfinite(y)) {
					v.push_back(y);
					v.push_back(-y);
				}
			}
		for (int i = 0; i < spread; ++i)
			v.push_back(std::bit_cast<double>(
			    b + (rng() % (1ull << 40)) - (1ull << 39)));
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
