// SPDX-License-Identifier: MIT
// Argument sets for comparing the library with the literal iteration: the
// fixed ones (corpus.h), and corpora scaled to the build.
#ifndef TAVO_TESTS_ARGUMENTS_H
#define TAVO_TESTS_ARGUMENTS_H

#include "corpus.h"

#include <algorithm>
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

// One element of every TAVO_TEST_DIVISOR of v (all of it natively).
// Applied to the per-binade lists, which hold at least 12 arguments a
// binade, it still leaves one in every binade for divisors up to 12.  An
// even stride would take indices of one parity alone, and a list that
// alternates the sign from element to element (every_binade) would lose
// its negative half; so with an even divisor every second pick is the
// element after the stride's.
inline std::vector<double> thin(const std::vector<double> &v)
{
	constexpr std::size_t d = TAVO_TEST_DIVISOR;
	std::vector<double> out;
	for (std::size_t k = 0; k * d < v.size(); ++k) {
		std::size_t i = k * d + (d % 2 == 0 ? k % 2 : 0);
		out.push_back(v[std::min(i, v.size() - 1)]);
	}
	return out;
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

// Arguments on which the literal iteration's stop test meets equality:
// |delta| == g * 2^-52 exactly at its last pass but one, so that the loop
// goes on only because the test is >=.  Near the root a cube-root pass's
// difference g - x/(g*g) is exact, a few ulps of g, and delta a third of
// it rounded; it can equal g * 2^-52 only where g's significand is that of
// k/3 rounded for k = 3, 4 or 5 (1, 4/3, 5/3).  These were found by
// running the iteration, noting any equality, in each mode on the 97
// doubles around the cube of every estimate m * 2^e, m within 3 ulps of
// k/3 brought into [1, 2) (k up to 64), for every e that leaves the cube a
// positive normal number.  (Random significands, 20000 in each binade of
// [2^-100, 2^100), meet none.)  The square root has none: its correction (g -
// a/g)/2 is a whole number of half ulps, which equals g * 2^-52 only for g =
// 2^e or 1.5 * 2^e, and the same search around their squares met none in any
// mode.
//
// Each row is kept in every mode it is tested in: the rows of one mode are
// ordinary arguments in the others.
struct StopTestEquality {
	double a;
	const char *mode;     // where the cube root meets the equality
	bool last_pass_moves; // the pass after it changes the estimate
};

inline const std::vector<StopTestEquality> &stop_test_equalities()
{
	static const std::vector<StopTestEquality> rows = {
	    // To nearest, the last pass moves the estimate: stopping at the
	    // equality gives 0x1.5555555555555p+e, the iteration
	    // 0x1.5555555555554p+e.  Every binade the search found, from the
	    // middle of the range (2^61) out to either end.
	    {0x1.2f684bda12f66p-509, "to-nearest", true},
	    {0x1.2f684bda12f66p-398, "to-nearest", true},
	    {0x1.2f684bda12f66p-287, "to-nearest", true},
	    {0x1.2f684bda12f66p-194, "to-nearest", true},
	    {0x1.2f684bda12f66p-83, "to-nearest", true},
	    {0x1.2f684bda12f66p+61, "to-nearest", true},
	    {0x1.2f684bda12f66p+154, "to-nearest", true},
	    {0x1.2f684bda12f66p+247, "to-nearest", true},
	    {0x1.2f684bda12f66p+376, "to-nearest", true},
	    {0x1.2f684bda12f66p+469, "to-nearest", true},
	    {0x1.2f684bda12f66p+562, "to-nearest", true},
	    {0x1.2f684bda12f66p+691, "to-nearest", true},
	    {0x1.2f684bda12f66p+784, "to-nearest", true},
	    {0x1.2f684bda12f66p+1006, "to-nearest", true},
	    // The last pass keeps the estimate: stopping at the equality
	    // keeps the bits and saves that pass, which the pass counts see.
	    // In every mode a few, near 1 and far from it; exact cubes among
	    // them.
	    {0x1p-3, "to-nearest", false},
	    {0x1p+6, "to-nearest", false},
	    {0x1p+27, "to-nearest", false},
	    {0x1.284bda12f684dp-97, "to-nearest", false},
	    {0x1.284bda12f684dp+140, "to-nearest", false},
	    {0x1.284bda12f684bp+11, "upward", false},
	    {0x1.2f684bda12f69p+25, "upward", false},
	    {0x1.2f684bda12f69p-65, "upward", false},
	    {0x1.284bda12f684bp-973, "upward", false},
	    {0x1.2f684bda12f69p+970, "upward", false},
	    {0x1p-81, "downward", false},
	    {0x1p+63, "downward", false},
	    {0x1.2f684bda12f69p+61, "downward", false},
	    {0x1.284bda12f684bp-208, "downward", false},
	    {0x1.284bda12f684bp+992, "downward", false},
	    {0x1p-192, "toward-zero", false},
	    {0x1p+156, "toward-zero", false},
	    {0x1.2f684bda12f69p-83, "toward-zero", false},
	    {0x1.284bda12f684bp+140, "toward-zero", false},
	    {0x1.2f684bda12f69p+1006, "toward-zero", false},
	};
	return rows;
}

// The rows' arguments, both signs (the cube root is odd; the square root
// of the negative ones is +0).
inline std::vector<double> stop_test_equality_arguments()
{
	std::vector<double> v;
	for (const StopTestEquality &r : stop_test_equalities()) {
		v.push_back(r.a);
		v.push_back(-r.a);
	}
	return v;
}

} // namespace tavo_args

#endif
