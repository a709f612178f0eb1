// SPDX-License-Identifier: MIT
// The library's estimate, pass by pass, against the literal iteration's.
//
// Newton's method forgets where it came from: an estimate that went wrong
// far above the root usually converges to the same final bits, so comparing
// results alone could miss a shortcut that is taken when it should not be.
// Here the library is built with its trace hook, and every estimate it
// reaches (after one pass, or after a run of skipped ones) must be the bits
// the literal iteration has after the same number of passes, and the pass
// counts must agree.
//
// The same trace also pins the work: a shortcut that silently stops being
// taken keeps every bit and only costs time, so the tests count the full
// passes the library makes against the passes whose outcome the rounding
// fixes in the literal iteration.

#include "arguments.h"
#include "fp_test.h"
#include "reference.h"
#include "trace.h"

#include "tavo/roots.h"

#include <cmath>
#include <string>

namespace
{

using tavo_test::hex;
using tavo_test::RoundingGuard;
using tavo_test::same_bits;

// An empty string when the traced run of fn(a) follows the reference
// trail step by step; else what went wrong.
std::string follow(double (*fn)(double), const std::vector<double> &trail,
                   double a)
{
	tavo_trace::reset();
	fn(a);
	for (const tavo_trace::Step &s : tavo_trace::steps) {
		if (s.passes > static_cast<long>(trail.size()))
			return "passes beyond the iteration's " +
			       std::to_string(trail.size());
		double want = trail[static_cast<std::size_t>(s.passes - 1)];
		if (!same_bits(s.value, want))
			return "after pass " + std::to_string(s.passes) +
			       " the estimate is " + hex(s.value) +
			       ", the iteration's is " + hex(want);
	}
	if (tavo_trace::passes != static_cast<long>(trail.size()))
		return std::to_string(tavo_trace::passes) + " passes, the " +
		       "iteration makes " + std::to_string(trail.size());
	return "";
}

void follow_all(const std::vector<double> &args)
{
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		int failures = 0;
		for (double a : args) {
			std::vector<double> trail;
			ref::cube_root_iteration(
			    ref::cube_root_iterated_argument(a), &trail);
			std::string why = follow(_TavoCubeRoot, trail, a);
			if (!why.empty() && failures++ < 10)
				ADD_FAILURE() << "cbrt(" << hex(a) << ") in "
				              << m.name << ": " << why;
			trail.clear();
			ref::square_root_iteration(a, &trail);
			why = follow(_TavoSquareRoot, trail, a);
			if (!why.empty() && failures++ < 10)
				ADD_FAILURE() << "sqrt(" << hex(a) << ") in "
				              << m.name << ": " << why;
		}
		EXPECT_EQ(failures, 0) << m.name;
	});
}

TEST(Trace, RandomBitPatterns)
{
	follow_all(tavo_args::random_bit_patterns(tavo_args::seed() + 3,
	                                          tavo_args::scaled(20000)));
}

TEST(Trace, EveryBinadeBothSigns)
{
	follow_all(tavo_args::thin(tavo_args::every_binade(
	    tavo_args::seed() + 4, static_cast<int>(tavo_args::scaled(2)))));
}

TEST(Trace, SwitchNeighbourhoods)
{
	follow_all(tavo_args::switch_neighbourhoods(
	    tavo_args::seed() + 5, static_cast<int>(tavo_args::scaled(8, 1)),
	    static_cast<int>(tavo_args::scaled(16))));
}

// Pass by pass where the stop test meets equality (arguments.h): the rows
// whose last pass keeps the estimate show a test that stopped there by
// the pass count alone.
TEST(Trace, StopTestMetWithEquality)
{
	follow_all(tavo_args::stop_test_equality_arguments());
}

// Work, in every rounding mode.
//
// Far passes: in the literal iteration, the run of passes after the first
// whose quotient is negligible, so that g - q is g (round-to-nearest,
// upward) or the double below g (downward, toward zero) and the outcome is
// g - that/3 (cube root) or g - that/2 (square root).  The library must not
// compute more than a few of them in full:
// - the cube root runs them in its fast loop; it hands over to full passes
//   at the first pass whose quotient counts, so beyond the iteration's own
//   non-far passes it makes at most 2 more full passes (a far-looking pass
//   after the run, and the one on which the check fails);
// - the square root jumps over them (downward by a closed form on the bit
//   pattern); its exponent estimate keeps one pass
//   in reserve for the rounding of the quotient and loses at most one more
//   to the halving of the floor, and an estimate of no pass jumps none, so
//   at most 3 far passes are left to full passes; toward zero, the first
//   pass from a tiny argument lands just below 1/8, whose exponent the
//   estimate takes for that of 1/16, and one more may be left.
// Measured on 220,000 arguments of all kinds (the maximum is reached, so
// the bounds are tight): a skip constant off by one, the jump never taken,
// subnormal exponents misread, or the cube root's fast loop entered before
// its first full pass each exceeds them.
constexpr long cube_root_extra_full_passes = 2;
constexpr long square_root_unskipped_far_passes = 3;
constexpr long square_root_unskipped_far_passes_toward_zero = 4;

long full_passes(double (*fn)(double), double a)
{
	tavo_trace::reset();
	fn(a);
	long full = 0;
	for (const tavo_trace::Step &s : tavo_trace::steps)
		full += s.kind == tavo_trace::Kind::full;
	return full;
}

// Passes after the first in trail's leading run that are far passes:
// is_far(g, next) for the estimate before and after.
template <class IsFar>
long far_passes(const std::vector<double> &trail, IsFar is_far)
{
	long n = 0;
	for (std::size_t k = 1;
	     k < trail.size() && is_far(trail[k - 1], trail[k]); ++k)
		++n;
	return n;
}

void pin_work(const std::vector<double> &args)
{
	tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
		const char *name = m.name;
		// g - q for a negligible q > 0: g, or the double below g when
		// the rounding goes down.
		const bool down =
		    m.mode == FE_DOWNWARD || m.mode == FE_TOWARDZERO;
		auto negligible = [down](double g) {
			return down ? std::nextafter(g, 0.0) : g;
		};
		int failures = 0;
		for (double a : args) {
			if (!std::isfinite(a) || a == 0.0)
				continue;
			std::vector<double> trail;
			ref::cube_root_iteration(
			    ref::cube_root_iterated_argument(a), &trail);
			// A quotient that underflows to zero leaves g - q at g
			// in every mode.
			auto cube_root_far = [&](double g, double next) {
				return next == g - g / 3.0 ||
				       next == g - negligible(g) / 3.0;
			};
			long needed = static_cast<long>(trail.size()) -
			              far_passes(trail, cube_root_far);
			long full = full_passes(_TavoCubeRoot, a);
			if (full > needed + cube_root_extra_full_passes &&
			    failures++ < 10)
				ADD_FAILURE()
				    << "cbrt(" << hex(a) << ") in " << name
				    << ": " << full << " full passes, the "
				    << "iteration has " << needed
				    << " whose quotient counts";
			if (a < 0.0)
				continue;
			trail.clear();
			ref::square_root_iteration(a, &trail);
			long halvings =
			    far_passes(trail, [&](double g, double next) {
				    return next == g - negligible(g) * 0.5;
			    });
			long unskipped =
			    full_passes(_TavoSquareRoot, a) -
			    (static_cast<long>(trail.size()) - halvings);
			if (unskipped >
			        (m.mode == FE_TOWARDZERO
			             ? square_root_unskipped_far_passes_toward_zero
			             : square_root_unskipped_far_passes) &&
			    failures++ < 10)
				ADD_FAILURE()
				    << "sqrt(" << hex(a) << ") in " << name
				    << ": " << unskipped << " of the "
				    << halvings << " far passes made in full";
		}
		EXPECT_EQ(failures, 0) << name;
	});
}

TEST(Work, RandomBitPatterns)
{
	pin_work(tavo_args::random_bit_patterns(tavo_args::seed() + 6,
	                                        tavo_args::scaled(20000)));
}

TEST(Work, EveryBinadeBothSigns)
{
	pin_work(tavo_args::thin(tavo_args::every_binade(
	    tavo_args::seed() + 7, static_cast<int>(tavo_args::scaled(2)))));
}

TEST(Work, SwitchNeighbourhoods)
{
	pin_work(tavo_args::switch_neighbourhoods(
	    tavo_args::seed() + 8, static_cast<int>(tavo_args::scaled(8, 1)),
	    static_cast<int>(tavo_args::scaled(16))));
}

} // namespace
