// SPDX-License-Identifier: MIT
// The AVX2 cube roots' division by 3 in the directed modes' full passes,
// against the divide: (B) of third.h with the low word chosen lane by lane
// by d's sign (lanes.h's Upward, Downward and Toward_zero words), and with
// the positive side's low word where the untested passes divide a d > 0
// (their third_above), on windows of consecutive doubles of both signs
// across the passes' range of d, in the mode each is for.  A pass's d whose
// third is a double (one in three) is where a low word of the wrong side
// gives the double next to it; the roots seldom show it, so it is tested
// here.
#include "fp_test.h"

#include "tavo/words_avx2.h"

#ifdef TAVO_AVX2
#include "tavo/lanes.h"
#endif

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#ifdef TAVO_AVX2

namespace
{

using tavo_test::hex;
using W = tavo::Avx2Words;

// q[i] = d[i] / 3 by the words T, eight lanes at a time (n a multiple of 8).
template <class T>
TAVO_AVX2 void thirds(std::size_t n, const double *d, double *q)
{
	for (std::size_t i = 0; i < n; i += 8)
		W::storeu(q + i, T::third(W::loadu(d + i)));
}

// The same by the division the untested passes make of a positive d,
// T::third_above where the words have it (T::third toward zero).
template <class T>
TAVO_AVX2 void thirds_above(std::size_t n, const double *d, double *q)
{
	for (std::size_t i = 0; i < n; i += 8) {
		if constexpr (requires { T::third_above(W::loadu(d)); })
			W::storeu(q + i, T::third_above(W::loadu(d + i)));
		else
			W::storeu(q + i, T::third(W::loadu(d + i)));
	}
}

TEST(Avx2Words, DirectedThirdsBySignAreTheDivide)
{
	if (!W::runs_here())
		GTEST_SKIP() << "no AVX2 and FMA here";
	const struct {
		const char *name;
		int mode;
		void (*third)(std::size_t, const double *, double *);
		void (*above)(std::size_t, const double *, double *);
	} modes[] = {
	    {"upward", FE_UPWARD, thirds<tavo::lanes::Upward<W>>,
	     thirds_above<tavo::lanes::Upward<W>>},
	    {"downward", FE_DOWNWARD, thirds<tavo::lanes::Downward<W>>,
	     thirds_above<tavo::lanes::Downward<W>>},
	    {"toward zero", FE_TOWARDZERO, thirds<tavo::lanes::Toward_zero<W>>,
	     thirds_above<tavo::lanes::Toward_zero<W>>},
	};
	const long window = 1 << 14;
	std::vector<double> d(window), q(window);
	for (const auto &m : modes) {
		tavo_test::RoundingGuard guard(m.mode);
		for (int e : {-410, -300, -60, -2, -1, 0, 1, 2, 52, 300, 1020})
			for (double start :
			     {std::ldexp(1.0, e), std::ldexp(1.5, e)})
				for (double sign : {1.0, -1.0}) {
					std::uint64_t b =
					    std::bit_cast<std::uint64_t>(sign *
					                                 start);
					for (long i = 0; i < window; ++i)
						d[i] = std::bit_cast<double>(
						    b +
						    static_cast<std::uint64_t>(
						        i));
					m.third(d.size(), d.data(), q.data());
					long wrong = 0;
					for (long i = 0; i < window; ++i)
						wrong += !tavo_test::same_bits(
						    q[i], d[i] / 3.0);
					EXPECT_EQ(wrong, 0)
					    << m.name << " from "
					    << hex(sign * start);
					if (sign < 0)
						continue;
					m.above(d.size(), d.data(), q.data());
					wrong = 0;
					for (long i = 0; i < window; ++i)
						wrong += !tavo_test::same_bits(
						    q[i], d[i] / 3.0);
					EXPECT_EQ(wrong, 0)
					    << m.name << ", d > 0 only, from "
					    << hex(start);
				}
		// Zeros give a zero.
		const double zeros[8] = {0.0, -0.0, 0.0, -0.0,
		                         0.0, -0.0, 0.0, -0.0};
		double z[8];
		m.third(8, zeros, z);
		for (double v : z)
			EXPECT_EQ(v, 0.0) << m.name;
	}
}

} // namespace

#endif
