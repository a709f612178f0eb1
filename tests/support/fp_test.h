// SPDX-License-Identifier: MIT
// Helpers shared by the tests: bitwise comparison of doubles, with %a in
// the failures, and a runner of a case in each rounding mode (the modes and
// their guard are rounding.h's).
#ifndef TAVO_TESTS_FP_TEST_H
#define TAVO_TESTS_FP_TEST_H

#include "rounding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tavo_test
{

using tavo_fp::all_modes;
using tavo_fp::bits;
using tavo_fp::Mode;
using tavo_fp::RoundingGuard;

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
