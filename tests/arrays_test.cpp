// SPDX-License-Identifier: MIT
// The array functions against the scalar ones, bit for bit, in all four
// rounding modes, through the shared library as callers link it (the
// dispatched kernel).  kernels_test.cpp runs every kernel on its own, at
// every length and alignment, in place, across chunks.

#include "array_corpus.h"
#include "fp_test.h"

#include "tavo/roots.h"

#include <vector>

namespace
{

using tavo_test::hex;
using tavo_test::RoundingGuard;
using tavo_test::same_bits;

using ArrayFn = void (*)(std::size_t, const double *, double *);

struct Pair {
	const char *name;
	ArrayFn array;
	double (*scalar)(double);
};

const Pair pairs[] = {
    {"cbrt", _TavoCubeRootArray, _TavoCubeRoot},
    {"sqrt", _TavoSquareRootArray, _TavoSquareRoot},
};

// Every element of fn's output for args equals the scalar function's, in
// the current mode; reports up to 10 differences.
void expect_scalar_bits(const Pair &p, const std::vector<double> &args,
                        const std::vector<double> &got, const char *mode)
{
	int failures = 0;
	for (std::size_t i = 0; i < args.size(); ++i) {
		double want = p.scalar(args[i]);
		if (!same_bits(got[i], want) && failures++ < 10)
			ADD_FAILURE()
			    << p.name << "[" << i << "](" << hex(args[i])
			    << ") in " << mode << " is " << hex(got[i])
			    << ", the scalar function gives " << hex(want);
	}
	EXPECT_EQ(failures, 0) << p.name << " in " << mode;
}

TEST(Arrays, SameBitsAsScalarInEveryMode)
{
	const std::vector<double> args = tavo_args::array_corpus(20261222);
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		for (const Pair &p : pairs) {
			std::vector<double> got(args.size());
			p.array(args.size(), args.data(), got.data());
			expect_scalar_bits(p, args, got, m.name);
		}
	});
}

TEST(Arrays, EmptyArrayTouchesNothing)
{
	for (const Pair &p : pairs)
		p.array(0, nullptr, nullptr);
	double x = 8.0, y = -1.0;
	_TavoCubeRootArray(0, &x, &y);
	EXPECT_BITS_EQ(y, -1.0);
}

} // namespace
