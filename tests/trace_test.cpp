// The library's estimate, pass by pass, against the literal iteration's.
//
// Newton's method forgets where it came from: an estimate that went wrong
// far above the root usually converges to the same final bits, so comparing
// results alone could miss a shortcut that is taken when it should not be.
// Here the library is built with its trace hook, and every estimate it
// reaches (after one pass, or after a run of skipped ones) must be the bits
// the literal iteration has after the same number of passes, and the pass
// counts must agree.

#include "arguments.h"
#include "fp_test.h"
#include "reference.h"
#include "trace.h"

#include "tavo/roots.h"

#include <cmath>
#include <string>

namespace
{

using tavo_test::all_modes;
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
		if (!same_bits(s.estimate, want))
			return "after pass " + std::to_string(s.passes) +
			       " the estimate is " + hex(s.estimate) +
			       ", the iteration's is " + hex(want);
	}
	if (tavo_trace::passes != static_cast<long>(trail.size()))
		return std::to_string(tavo_trace::passes) + " passes, the " +
		       "iteration makes " + std::to_string(trail.size());
	return "";
}

void follow_all(const std::vector<double> &args)
{
	for (auto m : all_modes) {
		RoundingGuard guard(m.mode);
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
	}
}

TEST(Trace, RandomBitPatterns)
{
	follow_all(
	    tavo_args::random_bit_patterns(tavo_args::seed() + 3, 20000));
}

TEST(Trace, EveryBinadeBothSigns)
{
	follow_all(tavo_args::every_binade(tavo_args::seed() + 4, 2));
}

TEST(Trace, SwitchNeighbourhoods)
{
	follow_all(
	    tavo_args::switch_neighbourhoods(tavo_args::seed() + 5, 8, 16));
}

} // namespace
