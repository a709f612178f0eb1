// SPDX-License-Identifier: MIT
// Accuracy against an exact oracle: for arguments spread over every binade,
// the true root lies between the neighbours of the returned double.

#include "arguments.h"
#include "fp_test.h"
#include "oracle.h"

#include "tavo/roots.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{

using tavo_test::hex;

std::uint64_t seed()
{
	if (const char *s = std::getenv("TAVO_SEED"))
		return std::strtoull(s, nullptr, 0);
	return 0x7a766f2026ull;
}

// Every binade of positive finite doubles (the subnormals count as binade
// 0), with `per_binade` random significands each.
template <class Check> void for_every_binade(int per_binade, Check check)
{
	const std::uint64_t s = seed();
	std::mt19937_64 rng(s);
	for (std::uint64_t biased = 0; biased <= 2046; ++biased) {
		for (int i = 0; i < per_binade; ++i) {
			std::uint64_t frac = rng() & ((1ull << 52) - 1);
			if (biased == 0 && frac == 0)
				frac = 1;
			double a = std::bit_cast<double>(biased << 52 | frac);
			if (!check(a)) {
				ADD_FAILURE()
				    << "seed " << s
				    << " (rerun with TAVO_SEED=" << s << ")";
				return;
			}
		}
	}
}

// In every rounding mode: the iteration's last passes round in the mode's
// direction, but never by more than one ulp.
TEST(Accuracy, CubeRootWithinOneUlpInEveryBinade)
{
	for (auto m : tavo_test::all_modes)
		for_every_binade(24, [&](double a) {
			double y, z;
			{
				tavo_test::RoundingGuard guard(m.mode);
				y = _TavoCubeRoot(a);
				z = _TavoCubeRoot(-a);
			}
			bool ok = std::isfinite(y) && y > 0.0 &&
			          oracle::within_one_ulp(y, 3, a) &&
			          tavo_test::same_bits(z, -y);
			EXPECT_TRUE(ok)
			    << m.name << " cbrt(" << hex(a) << ") = " << hex(y)
			    << ", cbrt(-a) = " << hex(z);
			return ok;
		});
}

TEST(Accuracy, SquareRootWithinOneUlpInEveryBinade)
{
	for (auto m : tavo_test::all_modes)
		for_every_binade(24, [&](double a) {
			double y;
			{
				tavo_test::RoundingGuard guard(m.mode);
				y = _TavoSquareRoot(a);
			}
			bool ok = std::isfinite(y) && y > 0.0 &&
			          oracle::within_one_ulp(y, 2, a);
			EXPECT_TRUE(ok)
			    << m.name << " sqrt(" << hex(a) << ") = " << hex(y);
			return ok;
		});
}

// In every mode the library's cube root of a tiny argument is finite, of the
// argument's sign and within one ulp of the true root, whether it came from
// the scaled iteration or the plain one.
TEST(TinyCubeRoot, FiniteSignedWithinOneUlpInEveryMode)
{
	const std::vector<double> args = tavo_args::tiny_cube_root_arguments();
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		int failures = 0;
		for (double a : args)
			for (double s : {a, -a}) {
				double y = _TavoCubeRoot(s);
				bool ok =
				    std::isfinite(y) &&
				    std::signbit(y) == std::signbit(s) &&
				    oracle::within_one_ulp(std::fabs(y), 3, a);
				if (!ok && failures++ < 10)
					ADD_FAILURE()
					    << m.name << " cbrt(" << hex(s)
					    << ") = " << hex(y);
			}
		EXPECT_EQ(failures, 0) << m.name;
	});
}

// The oracle itself must be able to say no: a result one ulp away from a
// correct one, in either direction, fails the correct-rounding check, and
// two ulps fail the one-ulp check.
TEST(Accuracy, OracleRejectsWrongRoots)
{
	const struct {
		double arg, root;
		unsigned n;
	} exact[] = {
	    {27.0, 3.0, 3},
	    {0x1p-1074, 0x1p-537, 2},
	    {1e6, 1e3, 2},
	    {0x1p-1071, 0x1p-357, 3},
	    {2.0, 0x1.428a2f98d728bp+0, 3},
	};
	for (const auto &e : exact) {
		SCOPED_TRACE(hex(e.arg));
		EXPECT_TRUE(oracle::correctly_rounded(e.root, e.n, e.arg));
		EXPECT_TRUE(oracle::within_one_ulp(e.root, e.n, e.arg));
		for (double dir : {0.0, static_cast<double>(INFINITY)}) {
			double one = std::nextafter(e.root, dir);
			double two = std::nextafter(one, dir);
			EXPECT_FALSE(oracle::correctly_rounded(one, e.n, e.arg))
			    << hex(one);
			EXPECT_FALSE(oracle::within_one_ulp(two, e.n, e.arg))
			    << hex(two);
		}
	}
	// sqrt(2) by the iteration is one ulp below the rounded root.
	// sqrt(2) = 0x1.6a09e667f3bcc908b2f...: the iteration's
	// 0x1.6a09e667f3bccp+0 is 0x0.908b2f = 0.5646 ulp below it.
	EXPECT_NEAR(oracle::ulp_error(0x1.6a09e667f3bccp+0, 2, 2.0), -0.5646,
	            1e-4);
}

} // namespace
