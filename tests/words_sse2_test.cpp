// SPDX-License-Identifier: MIT
// The SSE2 words that are not one instruction, against the plain C++ they
// stand for, on operands the kernels' own arguments rarely reach: the
// 64-bit integer comparisons made of 32-bit ones (the low words' top bits,
// the high words' signs), and the quiet orders made of the signalling
// cmpltpd and cmplepd (NaNs of both kinds, zeros of both signs).
#include "fp_test.h"

#include "tavo/words_sse2.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#ifdef TAVO_SSE2

namespace
{

using tavo_test::hex;
using W = tavo::Sse2Words;

// Lane i of a vector, read back through memory.
std::int64_t lane(const W::I &v, int i)
{
	alignas(16) std::int64_t t[8];
	W::istore(t, v);
	return t[i];
}

// Eight operands a lane, a and b, from two tables.
W::I lanes_of(const std::int64_t *v)
{
	alignas(16) std::int64_t t[8];
	for (int i = 0; i < 8; ++i)
		t[i] = v[i];
	return W::iload(t);
}

// Values on either side of each 32-bit boundary of a 64-bit integer.
const std::int64_t integers[] = {std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::min() + 1,
                                 -0x100000000ll,
                                 -0xffffffffll,
                                 -0x80000001ll,
                                 -0x80000000ll,
                                 -0x7fffffffll,
                                 -1,
                                 0,
                                 1,
                                 0x7fffffffll,
                                 0x80000000ll,
                                 0xffffffffll,
                                 0x100000000ll,
                                 0x180000000ll,
                                 0x7fffffff80000000ll,
                                 std::numeric_limits<std::int64_t>::max() - 1,
                                 std::numeric_limits<std::int64_t>::max()};
constexpr int count = sizeof integers / sizeof integers[0];

TEST(Sse2Words, IntegerComparisonsAreThoseOfInt64)
{
	// Every pair, eight to a vector: lane i compares pair p + i.
	for (int p = 0; p < count * count; p += 8) {
		std::int64_t a[8], b[8];
		for (int i = 0; i < 8; ++i) {
			int q = (p + i) % (count * count);
			a[i] = integers[q / count];
			b[i] = integers[q % count];
		}
		const W::I va = lanes_of(a), vb = lanes_of(b);
		const unsigned gt = W::mask_bits(W::igt(va, vb)),
		               lt = W::mask_bits(W::ilt(va, vb)),
		               eq = W::mask_bits(W::ieq(va, vb));
		const W::I max = W::imax(va, vb), min = W::imin(va, vb);
		for (int i = 0; i < 8; ++i) {
			EXPECT_EQ((gt >> i & 1) != 0, a[i] > b[i])
			    << a[i] << " > " << b[i];
			EXPECT_EQ((lt >> i & 1) != 0, a[i] < b[i])
			    << a[i] << " < " << b[i];
			EXPECT_EQ((eq >> i & 1) != 0, a[i] == b[i])
			    << a[i] << " == " << b[i];
			EXPECT_EQ(lane(max, i), std::max(a[i], b[i]));
			EXPECT_EQ(lane(min, i), std::min(a[i], b[i]));
		}
	}
}

const double doubles[] = {-HUGE_VAL,
                          -1.0,
                          -0x1p-1074,
                          -0.0,
                          0.0,
                          0x1p-1074,
                          0x1p-1022,
                          1.0,
                          0x1.fffffffffffffp+1023,
                          HUGE_VAL,
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN()};
constexpr int dcount = sizeof doubles / sizeof doubles[0];

W::D dlanes(const double *v)
{
	alignas(16) double t[8];
	for (int i = 0; i < 8; ++i)
		t[i] = v[i];
	return W::load(t);
}

// The orders as the scalar comparisons answer them, with no flag: a quiet
// NaN raises nothing (clang's ucomisd), and every answer is false for it.
TEST(Sse2Words, OrdersAreQuietAndFalseForANaN)
{
	for (int p = 0; p < dcount * dcount; p += 8) {
		double a[8], b[8];
		for (int i = 0; i < 8; ++i) {
			int q = (p + i) % (dcount * dcount);
			a[i] = doubles[q / dcount];
			b[i] = doubles[q % dcount];
		}
		const W::D va = dlanes(a), vb = dlanes(b);
		const W::M all = W::mask_of(0xff);
		std::feclearexcept(FE_ALL_EXCEPT);
		const unsigned ge = W::mask_bits(W::mask_ge(all, va, vb)),
		               gt = W::mask_bits(W::gt(va, vb)),
		               le = W::mask_bits(W::mask_le(all, va, vb)),
		               lt = W::mask_bits(W::lt(va, vb)),
		               eq = W::mask_bits(W::mask_eq(all, va, vb));
		const int raised = std::fetestexcept(FE_ALL_EXCEPT);
		EXPECT_EQ(raised, 0)
		    << "from " << hex(a[0]) << ", " << hex(b[0]);
		for (int i = 0; i < 8; ++i) {
			const auto at = [&](unsigned m) {
				return (m >> i & 1) != 0;
			};
			EXPECT_EQ(at(ge), __builtin_isgreaterequal(a[i], b[i]))
			    << hex(a[i]) << " >= " << hex(b[i]);
			EXPECT_EQ(at(gt), __builtin_isgreater(a[i], b[i]))
			    << hex(a[i]) << " > " << hex(b[i]);
			EXPECT_EQ(at(le), __builtin_islessequal(a[i], b[i]))
			    << hex(a[i]) << " <= " << hex(b[i]);
			EXPECT_EQ(at(lt), __builtin_isless(a[i], b[i]))
			    << hex(a[i]) << " < " << hex(b[i]);
			EXPECT_EQ(at(eq), a[i] == b[i])
			    << hex(a[i]) << " == " << hex(b[i]);
		}
	}
}

// The masks of bits and counts, and the count of a mask's lanes, for every
// mask of eight lanes.
TEST(Sse2Words, MasksHoldTheirBits)
{
	for (unsigned b = 0; b < 256; ++b) {
		const W::M m = W::mask_of(b);
		EXPECT_EQ(W::mask_bits(m), b);
		EXPECT_EQ(W::popcount(m), __builtin_popcount(b)) << b;
		EXPECT_EQ(W::any(m), b != 0) << b;
	}
	for (unsigned n = 0; n <= 8; ++n)
		EXPECT_EQ(W::mask_bits(W::first(n)), (1u << n) - 1) << n;
}

} // namespace

#endif
