// SPDX-License-Identifier: MIT
// Known results, special cases and the floating-point environment.

#include "arguments.h"
#include "fp_test.h"
#include "reference.h"

#include "tavo/roots.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

using tavo_test::bits;
using tavo_test::hex;
using tavo_test::RoundingGuard;

namespace
{

struct Known {
	double arg;
	double root;
	long passes; // of the described iteration
};

// Round-to-nearest results, with the pass counts that pin the iteration:
// a different first guess or stop test changes them even where it happens
// to land on the same root.
constexpr Known cube_roots[] = {
    {0x1p+0, 0x1p+0, 11},
    {-0x1p+0, -0x1p+0, 11},
    {0x1p+3, 0x1p+1, 8},
    {-0x1p+3, -0x1p+1, 8},
    {0x1.bp+4, 0x1.8p+1, 6},
    {0x1p-3, 0x1p-1, 8},
    {0x1p+1, 0x1.428a2f98d728bp+0, 12},
    // 0.001 -> 0.09999999999999999, one ulp below the rounded 0.1
    {0x1.0624dd2f1a9fcp-10, 0x1.9999999999999p-4, 17},
    {0x1.e848p+19, 0x1.9p+6, 23},                            // 1e6
    {0x1.0c6f7a0b5ed8dp-20, 0x1.47ae147ae147bp-7, 39},       // 1e-6
    {0x1.7e43c8800759cp+996, 0x1.249ad2594c37dp+332, 1136},  // 1e300
    {0x1.fffffffffffffp+1023, 0x1.428a2f98d728bp+341, 1168}, // DBL_MAX
    {0x1.fb7e1300e135ap-541, 0x1.fe7e39484f523p-181, 1225},
    // The smallest argument the plain iteration handles.
    {0x1.6a09e667f3bcdp-541, 0x1.c823e074ec129p-181, 1224},
};

constexpr Known square_roots[] = {
    {0x1p+0, 0x1p+0, 8},
    // 2 -> 1.414213562373095, one ulp below the rounded root
    {0x1p+1, 0x1.6a09e667f3bccp+0, 7},
    {0x1p-2, 0x1p-1, 7},
    {0x1.9p+6, 0x1.4p+3, 7},                               // 100
    {0x1.e848p+19, 0x1.f4p+9, 14},                         // 1e6
    {0x1.56e1fc2f8f359p-997, 0x1.a2fe76a3f9475p-499, 502}, // 1e-300
    {0x1p-1074, 0x1p-537, 541},
    // DBL_MAX -> 2^512, one ulp above the rounded root
    {0x1.fffffffffffffp+1023, 0x1p+512, 516},
};

// The library gives the listed root, and the literal iteration gives it
// after the listed number of passes.
template <std::size_t N>
void expect_known(double (*fn)(double),
                  ref::Run (*iteration)(double, std::vector<double> *),
                  const Known (&table)[N])
{
	for (const Known &k : table) {
		SCOPED_TRACE(hex(k.arg));
		EXPECT_BITS_EQ(fn(k.arg), k.root);
		ref::Run run = iteration(k.arg, nullptr);
		EXPECT_BITS_EQ(run.value, k.root);
		EXPECT_EQ(run.passes, k.passes);
	}
}

TEST(KnownResults, CubeRoot)
{
	expect_known(_TavoCubeRoot, ref::cube_root_iteration, cube_roots);
}

TEST(KnownResults, SquareRoot)
{
	expect_known(_TavoSquareRoot, ref::square_root_iteration, square_roots);
}

// The described iteration breaks down just below the round-to-nearest
// limit; the library mends that range (see TinyCubeRoot below).
TEST(KnownResults, PlainIterationFailsBelowTinyLimit)
{
	ref::Run run = ref::cube_root_iteration(0x1.6a09e667f3bccp-541);
	EXPECT_TRUE(std::isnan(run.value)) << hex(run.value);
	EXPECT_EQ(run.passes, 2);
}

// Exact cubes and squares: the cube roots of +-k^3 are exactly +-k in every
// mode, and so is the square root of k^2 except upward, where the last pass
// lands one ulp above k (as for k = 1: 0x1.0000000000001p+0).
TEST(KnownResults, ExactPowersOfIntegers)
{
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		for (int k = 1; k <= 2000; ++k) {
			SCOPED_TRACE(std::string(m.name) +
			             ", k = " + std::to_string(k));
			double x = k;
			double cube = static_cast<double>(
			    static_cast<long long>(k) * k * k);
			double square = static_cast<double>(k * k);
			EXPECT_BITS_EQ(_TavoCubeRoot(cube), x);
			EXPECT_BITS_EQ(_TavoCubeRoot(-cube), -x);
			double y = _TavoSquareRoot(square);
			double want = x;
			if (m.mode == FE_UPWARD && y != x)
				want = std::nextafter(x, 2 * x);
			EXPECT_BITS_EQ(y, want);
		}
	});
}

struct Special {
	double (*fn)(double);
	const char *name;
	double arg;
	double result;
};

constexpr double inf = INFINITY;
constexpr double nan = NAN;

// Results that do not depend on the rounding mode.
const Special special_cases[] = {
    {_TavoCubeRoot, "cbrt", 0.0, 0.0},
    {_TavoCubeRoot, "cbrt", -0.0, 0.0},
    {_TavoCubeRoot, "cbrt", inf, nan},
    {_TavoCubeRoot, "cbrt", -inf, nan},
    {_TavoCubeRoot, "cbrt", nan, nan},
    {_TavoCubeRoot, "cbrt", -nan, nan},
    {_TavoSquareRoot, "sqrt", 0.0, 0.0},
    {_TavoSquareRoot, "sqrt", -0.0, 0.0},
    {_TavoSquareRoot, "sqrt", -0x1p-1074, 0.0},
    {_TavoSquareRoot, "sqrt", -0x1p+0, 0.0},
    {_TavoSquareRoot, "sqrt", -0x1.fffffffffffffp+1023, 0.0},
    {_TavoSquareRoot, "sqrt", -inf, 0.0},
    {_TavoSquareRoot, "sqrt", inf, nan},
    {_TavoSquareRoot, "sqrt", nan, nan},
    {_TavoSquareRoot, "sqrt", -nan, nan},
};

TEST(SpecialCases, AllRoundingModes)
{
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		for (const Special &s : special_cases) {
			SCOPED_TRACE(std::string(m.name) + " " + s.name + "(" +
			             hex(s.arg) + ")");
			EXPECT_BITS_EQ(s.fn(s.arg), s.result);
		}
	});
}

// The cube root works on the magnitude and negates at the end, so in every
// mode cbrt(-x) is exactly -cbrt(x).
TEST(SpecialCases, CubeRootIsOdd)
{
	std::mt19937_64 rng(20261222);
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		for (long i = 0; i < tavo_args::scaled(2000); ++i) {
			double x = std::bit_cast<double>(rng() >> 1); // >= 0
			if (!std::isfinite(x))
				continue;
			SCOPED_TRACE(std::string(m.name) + " " + hex(x));
			EXPECT_BITS_EQ(_TavoCubeRoot(-x), -_TavoCubeRoot(x));
		}
	});
}

// Where the plain iteration breaks down depends on the rounding mode: the
// first guess squared, (8|a|)^2, rounds to zero below 2^-1075 in
// round-to-nearest, below 2^-1074 downward and toward zero, and never
// upward.  Each row: the largest argument that breaks down (0 for none) and
// the smallest that does not.
struct Breakdown {
	int mode;
	double last_broken, first_sound;
};

const Breakdown breakdowns[] = {
    {FE_TONEAREST, 0x1.6a09e667f3bccp-541, 0x1.6a09e667f3bcdp-541},
    {FE_DOWNWARD, 0x1.fffffffffffffp-541, 0x1p-540},
    {FE_TOWARDZERO, 0x1.fffffffffffffp-541, 0x1p-540},
    {FE_UPWARD, 0.0, 0x1p-1074},
};

TEST(TinyCubeRoot, BreakdownFollowsTheRoundingMode)
{
	for (const Breakdown &b : breakdowns) {
		RoundingGuard guard(b.mode);
		SCOPED_TRACE(b.mode);
		for (double s : {1.0, -1.0}) {
			if (b.last_broken != 0.0) {
				double a = s * b.last_broken;
				EXPECT_TRUE(ref::cube_root_breaks_down(a));
				EXPECT_TRUE(std::isnan(
				    ref::cube_root_iteration(a).value));
			}
			double a = s * b.first_sound;
			EXPECT_FALSE(ref::cube_root_breaks_down(a));
			ref::Run run = ref::cube_root_iteration(a);
			EXPECT_TRUE(std::isfinite(run.value)) << hex(run.value);
			// Above the broken range the library is the plain
			// iteration.
			EXPECT_BITS_EQ(_TavoCubeRoot(a), run.value);
		}
	}
}

// Upward the first guess squared never rounds to zero, and every tiny
// argument gets the plain iteration's own finite result, not a scaled one.
TEST(TinyCubeRoot, UpwardKeepsThePlainIteration)
{
	RoundingGuard guard(FE_UPWARD);
	for (double a :
	     tavo_args::thin(tavo_args::tiny_cube_root_arguments())) {
		ref::Run run = ref::cube_root_iteration(-a);
		ASSERT_TRUE(std::isfinite(run.value)) << hex(-a);
		EXPECT_BITS_EQ(_TavoCubeRoot(-a), run.value) << hex(-a);
	}
}

// No finite argument gives NaN or inf, in any mode: every binade of both
// signs and the tiny arguments above.
TEST(SpecialCases, FiniteArgumentsGiveFiniteResultsInEveryMode)
{
	std::vector<double> args = tavo_args::thin(tavo_args::every_binade(
	    20261222, static_cast<int>(tavo_args::scaled(8))));
	const std::vector<double> tiny =
	    tavo_args::thin(tavo_args::tiny_cube_root_arguments());
	args.insert(args.end(), tiny.begin(), tiny.end());
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		int failures = 0;
		for (double a : args) {
			if (!std::isfinite(a))
				continue;
			for (double s : {a, -a}) {
				double c = _TavoCubeRoot(s),
				       q = _TavoSquareRoot(s);
				if ((!std::isfinite(c) || !std::isfinite(q)) &&
				    failures++ < 10)
					ADD_FAILURE()
					    << m.name << ": " << hex(s)
					    << " -> cbrt " << hex(c)
					    << ", sqrt " << hex(q);
			}
		}
		EXPECT_EQ(failures, 0) << m.name;
	});
}

// The exception flags each kind of argument raises, as the README states
// them, in every mode: `always` are raised, nothing outside `always` and
// `maybe` is.  A quiet NaN raises invalid where the compiler's ordered
// comparisons signal (GCC's do, clang's do not), so it is a "maybe".
struct Flags {
	double a;
	int cbrt_always, cbrt_maybe, sqrt_always, sqrt_maybe;
};

constexpr int none = 0, inexact = FE_INEXACT, invalid = FE_INVALID,
              overflow = FE_OVERFLOW, underflow = FE_UNDERFLOW;

const Flags flag_cases[] = {
    {0.0, none, none, none, none},
    {-0.0, none, none, none, none},
    {-1.0, inexact, none, none, none},
    {-inf, invalid, none, none, none},
    {inf, invalid, none, invalid, none},
    {nan, none, invalid, none, invalid},
    {std::numeric_limits<double>::signaling_NaN(), invalid, none, invalid,
     none},
    {16.0, inexact, none, none, none}, // an exact square root
    {2.0, inexact, none, inexact, none},
    {0x1p508, inexact, none, inexact, none},
    {0x1p509, overflow | inexact, none, inexact, none},
    {0x1.fffffffffffffp+1023, overflow | inexact, none, inexact, none},
    {0x1p-345, inexact, none, inexact, none},
    {0x1p-346, underflow | inexact, none, inexact, none},
    {0x1p-519, underflow | inexact, none, inexact, none},
    {0x1p-540, underflow | inexact, overflow, inexact, none},
    {0x1p-1022, underflow | inexact, none, inexact, none},
    {0x1p-1074, underflow | inexact, none, inexact, underflow},
};

TEST(SpecialCases, ExceptionFlags)
{
	auto flags_of = [](double (*fn)(double), double a) {
		std::feclearexcept(FE_ALL_EXCEPT);
		volatile double y = fn(a);
		(void)y;
		return std::fetestexcept(FE_ALL_EXCEPT);
	};
	tavo_test::in_every_mode([&](const tavo_test::Mode &) {
		for (const Flags &f : flag_cases)
			for (double a : {f.a, -f.a}) {
				int c = flags_of(_TavoCubeRoot, a);
				EXPECT_EQ(c & f.cbrt_always, f.cbrt_always)
				    << "cbrt(" << hex(a) << ") raises " << c;
				EXPECT_EQ(c & ~(f.cbrt_always | f.cbrt_maybe),
				          0)
				    << "cbrt(" << hex(a) << ") raises " << c;
				if (a != f.a)
					continue; // sqrt: negatives are below
				int q = flags_of(_TavoSquareRoot, a);
				EXPECT_EQ(q & f.sqrt_always, f.sqrt_always)
				    << "sqrt(" << hex(a) << ") raises " << q;
				EXPECT_EQ(q & ~(f.sqrt_always | f.sqrt_maybe),
				          0)
				    << "sqrt(" << hex(a) << ") raises " << q;
			}
		// Every negative square-root argument: nothing at all.
		for (const Flags &f : flag_cases) {
			if (f.a == f.a && f.a > 0.0) {
				EXPECT_EQ(flags_of(_TavoSquareRoot, -f.a), 0)
				    << "sqrt(" << hex(-f.a) << ")";
			}
		}
	});
	std::feclearexcept(FE_ALL_EXCEPT);
}

// The unit neither changes the rounding mode nor clears exception flags.
TEST(FloatingPointEnvironment, ModeAndFlagsAreLeftAlone)
{
	const int flags[] = {FE_INEXACT, FE_DIVBYZERO, FE_OVERFLOW,
	                     FE_UNDERFLOW, FE_INVALID};
	const double args[] = {2.0,  0x1p-1074, -0x1p-1074, 1e300,
	                       -0.0, -1.0,      inf,        nan};
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		for (int flag : flags) {
			std::feclearexcept(FE_ALL_EXCEPT);
			std::feraiseexcept(flag);
			for (double a : args) {
				volatile double sink = _TavoCubeRoot(a);
				sink = _TavoSquareRoot(a);
				(void)sink;
				EXPECT_EQ(std::fegetround(), m.mode)
				    << m.name << " after " << hex(a);
				EXPECT_TRUE(std::fetestexcept(flag))
				    << m.name << ": flag " << flag
				    << " cleared by a call on " << hex(a);
			}
		}
	});
	std::feclearexcept(FE_ALL_EXCEPT);
}

} // namespace
