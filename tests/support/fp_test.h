// SPDX-License-Identifier: MIT
// Helpers shared by the tests: bitwise comparison of doubles, a guard that
// runs a block in a given rounding mode, and one that runs a case in each.
#ifndef TAVO_TESTS_FP_TEST_H
#define TAVO_TESTS_FP_TEST_H

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavo_test
{

inline std::uint64_t bits(double x)
{
	return std::bit_cast<std::uint64_t>(x);
}

// The contract is exact: the same bits, except that any NaN matches any
// NaN (their sign and payload are whatever the arithmetic gives).  +0 and
// -0 differ.
inline bool same_bits(double x, double y)
{
	if (x != x || y != y)
		return x != x && y != y;
	return bits(x) == bits(y);
}

inline std::string hex(double x)
{
	char buf[64];
	std::snprintf(buf, sizeof buf, "%a", x);
	return buf;
}

struct Mode {
	int mode;
	const char *name;
};

inline constexpr Mode all_modes[] = {
    {FE_TONEAREST, "to-nearest"},
    {FE_UPWARD, "upward"},
    {FE_DOWNWARD, "downward"},
    {FE_TOWARDZERO, "toward-zero"},
};

// Sets the rounding mode for a scope and restores the previous one, so that
// a failing assertion cannot leak a mode into later tests.
class RoundingGuard
{
      public:
	explicit RoundingGuard(int mode) : saved_(std::fegetround())
	{
		std::fesetround(mode);
	}
	~RoundingGuard()
	{
		std::fesetround(saved_);
	}
	RoundingGuard(const RoundingGuard &) = delete;
	RoundingGuard &operator=(const RoundingGuard &) = delete;

      private:
	int saved_;
};

// Runs case_(mode) once in each rounding mode, with the mode set around
// the call and named in any failure.
template <class Case> void in_every_mode(Case case_)
{
	for (const Mode &m : all_modes) {
		RoundingGuard guard(m.mode);
		SCOPED_TRACE(m.name);
		case_(m);
	}
}

// EXPECT_PRED_FORMAT2 formatter: bitwise equality with %a in the message.
inline testing::AssertionResult
BitsEqual(const char *got_expr, const char *want_expr, double got, double want)
{
	if (same_bits(got, want))
		return testing::AssertionSuccess();
	return testing::AssertionFailure()
	       << got_expr << " is " << hex(got) << " (" << got << "), want "
	       << want_expr << " = " << hex(want) << " (" << want << ")";
}

} // namespace tavo_test

#define EXPECT_BITS_EQ(got, want)                                              \
	EXPECT_PRED_FORMAT2(::tavo_test::BitsEqual, got, want)

#endif
