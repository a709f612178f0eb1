// Argument sets for comparing the library with the literal iteration.
#ifndef TAVO_TESTS_ARGUMENTS_H
#define TAVO_TESTS_ARGUMENTS_H

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace tavo_args
{

inline std::uint64_t seed()
{
	if (const char *s = std::getenv("TAVO_SEED"))
		return std::strtoull(s, nullptr, 0);
	return 0x5eed2026ull;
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

} // namespace tavo_args

#endif
