// The array functions against the scalar ones, bit for bit, in all four
// rounding modes, through the library as callers link it (the dispatched
// kernel).  The traced build checks each kernel on its own (trace_test.cpp).

#include "array_corpus.h"
#include "fp_test.h"

#include "tavo/roots.h"

#include <vector>

namespace
{

using tavo_test::all_modes;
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
	for (auto m : all_modes) {
		RoundingGuard guard(m.mode);
		for (const Pair &p : pairs) {
			std::vector<double> got(args.size());
			p.array(args.size(), args.data(), got.data());
			expect_scalar_bits(p, args, got, m.name);
		}
	}
}

// Every length up to a few chunks, at every alignment of a double within a
// vector, and in place.
TEST(Arrays, EveryLengthUnalignedAndInPlace)
{
	const std::vector<double> corpus = tavo_args::array_corpus(7);
	const std::size_t most = 300;
	for (auto m : all_modes) {
		RoundingGuard guard(m.mode);
		for (const Pair &p : pairs)
			for (std::size_t n = 0; n <= most; ++n) {
				std::size_t offset = n % 4;
				std::vector<double> args(
				    corpus.begin() +
				        static_cast<long>(n * 7 % 1000),
				    corpus.begin() +
				        static_cast<long>(n * 7 % 1000 + n));
				std::vector<double> in(n + 4, 1.0),
				    out(n + 4, 1.0);
				std::copy(args.begin(), args.end(),
				          in.begin() +
				              static_cast<long>(offset));
				p.array(n, in.data() + offset,
				        out.data() + offset);
				std::vector<double> got(
				    out.begin() + static_cast<long>(offset),
				    out.begin() +
				        static_cast<long>(offset + n));
				SCOPED_TRACE("n = " + std::to_string(n));
				expect_scalar_bits(p, args, got, m.name);
				// Nothing outside [0, n) is written.
				for (std::size_t i = 0; i < offset; ++i)
					EXPECT_BITS_EQ(out[i], 1.0);
				for (std::size_t i = offset + n; i < out.size();
				     ++i)
					EXPECT_BITS_EQ(out[i], 1.0);
				// In place.
				p.array(n, in.data() + offset,
				        in.data() + offset);
				std::vector<double> same(
				    in.begin() + static_cast<long>(offset),
				    in.begin() + static_cast<long>(offset + n));
				expect_scalar_bits(p, args, same, m.name);
			}
	}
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
