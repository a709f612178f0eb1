// SPDX-License-Identifier: MIT
// The arrays' work, in the traced build.  A shortcut that stops being taken
// keeps every bit and only costs time, so each one the arrays rely on is
// pinned here by counts, never timings: blind runs never redone and never
// leaving far passes to the full passes, rechecks that restore the bits
// when a plan overshoots, the full passes per element against the literal
// iteration, the rounds of the cube root's lockstep groups, the blocks near
// 1, and the kernel the library's array functions take.

#include "array_corpus.h"
#include "fp_test.h"
#include "reference.h"
#include "runnable_kernels.h"
#include "trace.h"

#include "tavo/chunks.h"
#include "tavo/kernel.h"
#include "tavo/mid_passes.h"
#include "tavo/roots.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using tavo_test::hex;
using tavo_test::in_every_mode;
using tavo_test::Mode;
using tavo_test::same_bits;
using tavo_trace::Kind;

std::vector<double> log_uniform(double lo, double hi, std::size_t n,
                                std::uint64_t seed, bool both_signs)
{
	std::mt19937_64 rng(seed);
	std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
	std::vector<double> v(n);
	for (std::size_t i = 0; i < n; ++i)
		v[i] = (both_signs && i % 2 ? -1.0 : 1.0) * std::exp(u(rng));
	return v;
}

// Each kernel of the list is a parameter of the tests of KernelWork; one
// this processor does not run is skipped, by name.
class KernelWork : public tavo_test::EachKernel
{
};
TAVO_EVERY_KERNEL(KernelWork);

using Roots = void (*)(const tavo::Kernel &, std::size_t, const double *,
                       double *);

// The roots of args on kernel k, with the trace started afresh.
std::vector<double> traced(Roots roots, const tavo::Kernel &k,
                           const std::vector<double> &args)
{
	std::vector<double> out(args.size());
	tavo_trace::reset();
	roots(k, args.size(), args.data(), out.data());
	return out;
}

long failures_against_scalar(const std::vector<double> &args,
                             const std::vector<double> &got,
                             double (*scalar)(double), const char *what)
{
	long wrong = 0;
	for (std::size_t i = 0; i < args.size(); ++i) {
		double want = scalar(args[i]);
		if (!same_bits(got[i], want) && wrong++ < 10)
			ADD_FAILURE()
			    << what << "(" << hex(args[i]) << ") is "
			    << hex(got[i]) << ", scalar " << hex(want);
	}
	return wrong;
}

// No blind run is ever redone on the corpus (an estimate of their number
// that runs past the far passes would show up here, not in the bits), and
// none leaves far passes to the full passes, where one element left far
// above its root holds up all its lanes: every estimate entering them has
// g^3 / x below 2^(max_far + 1), a few far passes from their end.
TEST_P(KernelWork, BlindRunsNeverRedoneNorShort)
{
	const int max_far = 62;
	const std::vector<double> args = tavo_args::array_corpus(99);
	in_every_mode([&](const Mode &) {
		const auto c = traced(tavo::cube_roots, *k, args);
		int far = 0;
		double x = 0.0;
		bool have_x = false;
		for (const tavo_trace::Step &s : tavo_trace::steps) {
			if (s.kind != Kind::lockstep)
				continue;
			if (have_x)
				far = std::max(far, 3 * std::ilogb(s.value) -
				                        std::ilogb(x));
			x = s.value;
			have_x = !have_x;
		}
		EXPECT_EQ(tavo_trace::count(Kind::recheck), 0) << k->name;
		EXPECT_LE(far, max_far) << k->name;
		EXPECT_EQ(
		    failures_against_scalar(args, c, _TavoCubeRoot, k->name),
		    0);
	});
}

// A plan made to overshoot (the traced planner adds passes to every run)
// fails its check, and the element restarts in scalar code: the bits stay
// the scalar function's.  Every overshoot from 1 to 20 passes, where the
// runs end a few passes past the far ones and the pass after them is
// barely not a far pass (rounding down, a double a few below g rather than
// the one below), and 40, where most runs fail and are counted.
TEST_P(KernelWork, OvershootingPlanIsRecheckedToTheScalarBits)
{
	const std::vector<double> args =
	    log_uniform(1e-300, 1e300, 2000, 17, true);
	std::vector<int> overshoots;
	for (int o = 1; o <= 20; ++o)
		overshoots.push_back(o);
	overshoots.push_back(40);
	in_every_mode([&](const Mode &) {
		std::vector<double> want(args.size());
		for (std::size_t i = 0; i < args.size(); ++i)
			want[i] = _TavoCubeRoot(args[i]);
		for (int o : overshoots) {
			SCOPED_TRACE(std::string(k->name) + ", " +
			             std::to_string(o) + " passes too many");
			tavo_trace::extra_blind_passes = o;
			const auto c = traced(tavo::cube_roots, *k, args);
			tavo_trace::extra_blind_passes = 0;
			if (o == 40) {
				EXPECT_GT(tavo_trace::count(Kind::recheck),
				          1000);
			}
			long wrong = 0;
			for (std::size_t i = 0; i < args.size(); ++i)
				if (!same_bits(c[i], want[i]) && wrong++ < 10)
					ADD_FAILURE()
					    << "cbrt(" << hex(args[i])
					    << ") is " << hex(c[i])
					    << ", scalar " << hex(want[i]);
			EXPECT_EQ(wrong, 0);
		}
	});
}

// The square root's passes on one element, from the literal iteration and
// the rule of the jump (sqrt_start, roots.cpp): after the first pass, with
// g its estimate, last = (2 e(g) - e(a) - 56) / 2 from the binary
// exponents; when last > 0 and the passes from g through the one after
// `last` more are all far passes (g - a/g is g, or the double below g when
// the rounding goes down), those last + 1 passes are jumped, and no other.
struct SquarePasses {
	long all;    // the iteration's
	long jumped; // by the rule
};

SquarePasses square_passes(double a, bool down)
{
	std::vector<double> trail;
	ref::square_root_iteration(a, &trail);
	SquarePasses p = {static_cast<long>(trail.size()), 0};
	const long last = (2L * std::ilogb(trail[0]) - std::ilogb(a) - 56) / 2;
	if (last <= 0 || last + 1 >= p.all)
		return p;
	for (long i = 1; i <= last + 1; ++i) {
		double g = trail[static_cast<std::size_t>(i - 1)];
		double negligible = down ? std::nextafter(g, 0.0) : g;
		if (trail[static_cast<std::size_t>(i)] != g - negligible * 0.5)
			return p;
	}
	p.jumped = last + 1;
	return p;
}

// The passes an array of square roots makes, in scalar code and in lanes:
// the traced full passes and the lanes of every round.
long square_root_passes_made(const tavo::Kernel &k,
                             const std::vector<double> &args)
{
	traced(tavo::square_roots, k, args);
	long made = 0;
	for (const tavo_trace::Step &s : tavo_trace::steps)
		made += s.kind == Kind::round  ? s.passes
		        : s.kind == Kind::full ? 1
		                               : 0;
	return made;
}

// The square root's far passes are jumped in every kernel, by the rule
// exactly: an array makes each element's passes but those the rule jumps,
// not one more, on each range, subnormal arguments (the scalar function's)
// included.  A jump one pass short shows here.
TEST_P(KernelWork, SquareRootJumpsTheFarPasses)
{
	const double ranges[][2] = {{0.5, 2.0},
	                            {1e-6, 1e6},
	                            {1e-300, 1e300},
	                            {0x1p-1022, 0x1p-900},
	                            {0x1p-1074, 0x1p-1022}};
	in_every_mode([&](const Mode &m) {
		const bool down =
		    m.mode == FE_DOWNWARD || m.mode == FE_TOWARDZERO;
		for (const auto &r : ranges) {
			auto args = log_uniform(r[0], r[1], 1000, 23, false);
			long needed = 0, jumped = 0;
			for (double a : args) {
				SquarePasses p = square_passes(a, down);
				needed += p.all - p.jumped;
				jumped += p.jumped;
			}
			EXPECT_EQ(square_root_passes_made(*k, args), needed)
			    << k->name << " on [" << hex(r[0]) << ", "
			    << hex(r[1]) << "), " << jumped << " passes jumped";
		}
	});
}

// The cube root's lockstep groups on [1e-6, 1e6], arguments of both signs:
// the rounds a group of lanes runs, on average, stay near the passes its
// elements need, as the jobs are grouped by the work left (17.6 rounds a
// group in the portable kernel, 18.5 in AVX2's, 19.2 in AVX-512's, whose
// groups are twice as wide and which sorts the arguments itself; 38 if it
// did not sort them; in every mode).
TEST_P(KernelWork, CubeRootGroupsEndTogether)
{
	const auto args = log_uniform(1e-6, 1e6, 4096, 29, true);
	in_every_mode([&](const Mode &) {
		traced(tavo::cube_roots, *k, args);
		long rounds = 0, width = 0;
		for (const tavo_trace::Step &s : tavo_trace::steps)
			if (s.kind == Kind::round) {
				++rounds;
				width = std::max(width, s.passes);
			}
		// The lanes of a group: those of its first round.
		double per_group = static_cast<double>(rounds * width) /
		                   static_cast<double>(args.size());
		EXPECT_LE(per_group, 20.0)
		    << k->name << ": " << rounds << " rounds of " << width
		    << " lanes for " << args.size() << " elements";
	});
}

// The square roots' groups of lanes, as the cube roots' above, but exactly,
// in every kernel: the positive normal arguments of an array go through
// them in their order, a group of the first round's width at a time, and a
// group runs as many rounds as its slowest element makes passes (by the
// literal iteration, less those the rule of the jump skips).
TEST_P(KernelWork, SquareRootGroupsEndTogether)
{
	const double ranges[][2] = {{1e-6, 1e6}, {1e-300, 1e300}};
	{
		in_every_mode([&](const Mode &m) {
			const bool down =
			    m.mode == FE_DOWNWARD || m.mode == FE_TOWARDZERO;
			for (const auto &r : ranges) {
				const auto args =
				    log_uniform(r[0], r[1], 4096, 47, false);
				traced(tavo::square_roots, *k, args);
				long rounds = 0, width = 0;
				for (const tavo_trace::Step &s :
				     tavo_trace::steps)
					if (s.kind == Kind::round) {
						width =
						    rounds++ ? width : s.passes;
					}
				ASSERT_GT(width, 0) << k->name;
				long want = 0;
				for (std::size_t b = 0; b < args.size();
				     b += static_cast<std::size_t>(width)) {
					long slowest = 0;
					for (std::size_t i = b;
					     i <
					     std::min(
					         args.size(),
					         b + static_cast<std::size_t>(
					                 width));
					     ++i) {
						SquarePasses p = square_passes(
						    args[i], down);
						slowest = std::max(
						    slowest, p.all - p.jumped);
					}
					want += slowest;
				}
				EXPECT_EQ(rounds, want)
				    << k->name << " on [" << r[0] << ", "
				    << r[1] << "], groups of " << width;
			}
		});
	}
}

// Cube roots of magnitudes in [2^-20, 2^35) go through the kernel's lanes
// whole, from their first guess: no pass in scalar code, and in lanes
// exactly the literal iteration's passes, element by element, in every
// kernel.  A kernel that sorts them itself starts each group with the
// passes every lane of it surely makes, untested: on [1e-6, 1e6] (and near
// 1, in and out of blocks) no group starts over, which would make passes
// twice; made to overshoot (the traced build adds 12 passes to them),
// groups start over, with the scalar bits.  Where blocks near 1 start so
// too, each counts its untested passes from the binades its magnitudes
// span: blocks each within one binade hold every binade's count to the
// iteration; the portable kernel's groups near 1 start so, and the AVX2
// kernel's rounding upward or downward, the others' not (slower so).  And
// the passes made untested are the most of them on [1e-6, 1e6]: a group
// that counted them from a class below its lanes' would still give the
// bits, only slower.
TEST_P(KernelWork, UntestedPassesNeverRedoneAndRedoneToTheScalarBits)
{
	std::vector<double> near = log_uniform(0x1p-5, 0x1p10, 4096, 43, true);
	for (std::size_t i = 0; i < near.size(); i += 97)
		near[i] = 1e-6; /* blocks left to the sort */
	/* a block a binade; of the last, near 1 holds 2^10 only */
	std::vector<double> binades;
	for (int e = -5; e < 10; ++e)
		for (double v :
		     log_uniform(std::ldexp(1.0, e),
		                 std::ldexp(1.0, e + 1) * 0x1.fffffp-1,
		                 tavo::near_one_block, 45 + e, true))
			binades.push_back(v);
	for (std::size_t i = 0; i < tavo::near_one_block; ++i)
		binades.push_back(i % 2 ? -0x1p10 : 0x1p10);
	/* and in the blocks of 2^-4.5 and 2^4.5 the magnitudes that stop
	 * after one pass, their guess nearly the root */
	for (int e : {-5, 4}) {
		const std::size_t b =
		    static_cast<std::size_t>(e + 5) * tavo::near_one_block;
		binades[b] = std::ldexp(0x1.6a09e667f3bcbp+0, e);
		binades[b + 1] = -std::ldexp(0x1.6a09e667f3bcdp+0, e);
	}
	/* the corpora, whether they make groups start over when made to
	 * overshoot whatever the kernel (the binades' blocks only where they
	 * start untested), and whether the share of the passes made untested
	 * is held (on [1e-6, 1e6]) */
	const struct {
		std::vector<double> args;
		bool redone, share;
	} corpora[] = {{log_uniform(1e-6, 1e6, 4096, 41, true), true, true},
	               {near, true, false},
	               {binades, false, false}};
	/* That share on [1e-6, 1e6], the same whatever the instruction set
	 * for groups of as many lanes and classes of the same kind: 0.731 for
	 * groups of 64 (AVX-512, emulated), 0.800 of 32 (AVX2), 0.835 of 16
	 * (NEON, VSX, z13), all classed from the logarithm; 0.896 of 16 (SSE2)
	 * and 0.914 of 8 (portable), classed by the table of least passes.
	 * Groups that counted their passes from class 0 make 0.12, from a
	 * class below their least 0.68 with 64 lanes, a pass fewer 0.68 to
	 * 0.85.  The least held, a little below each. */
	const std::string name = k->name;
	const double least_share = name == "avx512" || name == "emulated" ? 0.72
	                           : name == "avx2"                       ? 0.79
	                           : name == "sse2"                       ? 0.88
	                           : name == "portable"                   ? 0.90
	                                                : 0.82;
	for (const auto &[args, redone, share] : corpora)
		in_every_mode([&](const Mode &m) {
			long needed = 0;
			for (double a : args)
				needed += ref::cube_root_iteration(a).passes;
			traced(tavo::cube_roots, *k, args);
			long in_lanes = 0;
			for (const tavo_trace::Step &s : tavo_trace::steps)
				in_lanes +=
				    s.kind == Kind::round ? s.passes : 0;
			EXPECT_EQ(tavo_trace::count(Kind::full), 0) << k->name;
			EXPECT_EQ(in_lanes, needed) << k->name;
			EXPECT_EQ(tavo_trace::count(Kind::redo), 0) << k->name;
			long untested = 0;
			for (const tavo_trace::Step &s : tavo_trace::steps)
				untested +=
				    s.kind == Kind::untested ? s.passes : 0;
			if (share) {
				EXPECT_GE(static_cast<double>(untested),
				          least_share *
				              static_cast<double>(needed))
				    << k->name << ": " << untested
				    << " passes untested of " << needed;
			}
			tavo_trace::extra_sure_passes = 12;
			const auto out = traced(tavo::cube_roots, *k, args);
			tavo_trace::extra_sure_passes = 0;
			if (redone) {
				EXPECT_GT(tavo_trace::count(Kind::redo), 10)
				    << k->name;
			} else if (k == &tavo::portable_kernel ||
			           (k == &tavo::avx2_kernel &&
			            (m.mode == FE_UPWARD ||
			             m.mode == FE_DOWNWARD))) {
				/* groups of 8 lanes; of 64 */
				std::size_t lanes =
				    k == &tavo::portable_kernel ? 8 : 64;
				EXPECT_EQ(
				    tavo_trace::count(Kind::redo),
				    static_cast<long>(args.size() / lanes))
				    << k->name
				    << ": groups near 1 start untested";
			} else {
				EXPECT_EQ(tavo_trace::count(Kind::redo), 0)
				    << k->name
				    << ": groups near 1 start tested";
			}
			EXPECT_EQ(failures_against_scalar(
			              args, out, _TavoCubeRoot, k->name),
			          0);
		});
}

// The far jobs' full passes, where a kernel's groups start with the passes
// every lane going surely makes (the portable kernel's), never start over
// on far arguments in any mode, nor where jobs near their root share a
// group (which then starts tested); made to overshoot, they do, with the
// scalar bits.
TEST_P(KernelWork, FarGroupsUntestedPassesNeverRedone)
{
	/* only far jobs, with some near their root among them: tiny
	 * arguments that the scaling by 2^894 takes to about 22.6, where
	 * the first guess x/8 is nearly the root (in the modes where they
	 * are tiny: rounding upward no argument is, and they are far jobs
	 * as they stand) */
	auto args = log_uniform(0x1p35, 1e300, 2048, 53, true);
	for (std::size_t i = 0; i < args.size(); i += 37)
		args[i] =
		    std::ldexp(22.6 + 0x1p-40 * static_cast<double>(i), -894);
	in_every_mode([&](const Mode &) {
		traced(tavo::cube_roots, *k, args);
		EXPECT_EQ(tavo_trace::count(Kind::redo), 0) << k->name;
		tavo_trace::extra_sure_passes = 12;
		const auto out = traced(tavo::cube_roots, *k, args);
		tavo_trace::extra_sure_passes = 0;
		if (k == &tavo::portable_kernel) {
			EXPECT_GT(tavo_trace::count(Kind::redo), 10)
			    << k->name << ": far groups start untested";
		}
		EXPECT_EQ(
		    failures_against_scalar(args, out, _TavoCubeRoot, k->name),
		    0);
	});
}

// Rounding down, the passes whose quotients still underflow to zero after a
// far job's first blind run are made in lanes, not one by one in scalar
// code (where they were 0.3 traced passes an element on these arguments):
// the traced scalar passes are those the other modes make (of the few
// jobs the lanes leave to the array code), within one per 100 elements.
TEST_P(KernelWork, ZeroQuotientPassesInLanes)
{
	const auto args = log_uniform(1e-300, 0x1p-20, 4096, 57, true);
	long nearest = 0;
	{
		tavo_test::RoundingGuard guard(FE_TONEAREST);
		traced(tavo::cube_roots, *k, args);
		nearest = tavo_trace::count(Kind::full);
	}
	in_every_mode([&](const Mode &) {
		const auto out = traced(tavo::cube_roots, *k, args);
		EXPECT_LE(tavo_trace::count(Kind::full),
		          nearest + static_cast<long>(args.size() / 100))
		    << k->name << ": scalar passes, " << nearest
		    << " to nearest";
		EXPECT_EQ(
		    failures_against_scalar(args, out, _TavoCubeRoot, k->name),
		    0);
	});
}

// The least full passes of each binade near 1, which the blocks near 1 count
// their untested passes from, are the literal iteration's, in every mode:
// no fewer (the groups would start over) and no more (passes left tested).
// Each binade on a grid of 1024 magnitudes and the 129 doubles around
// 2^(e + 1/2), which in the binades of 2^-4.5 and 2^4.5 are the guesses
// closest to their root.
TEST(NearOneWork, LeastPassesOfEachBinadeAreTheIterations)
{
	for (int e = -5; e <= 10; ++e)
		in_every_mode([&](const Mode &) {
			long least = 1000;
			auto take = [&](double x) {
				least = std::min(
				    least, ref::cube_root_iteration(x).passes);
			};
			for (int j = 0; j < 1024; ++j)
				take(std::ldexp(1.0 + j / 1024.0, e));
			double x = std::ldexp(std::sqrt(2.0), e);
			for (int k = 0; k < 64; ++k)
				x = std::nextafter(x, 0.0);
			for (int k = 0; k < 129;
			     ++k, x = std::nextafter(x, 1e9))
				take(x);
			EXPECT_EQ(least, tavo::near_one_least_passes[e + 5])
			    << "magnitudes in [2^" << e << ", 2^" << e + 1
			    << ")";
		});
}

// The least passes of the middle range's cells, which groups sorted by them
// make untested but for one, are the literal iteration's on the grid the
// table was made from, in every mode: no entry above a pass some double of
// the grid makes, nor more than one below the least of them (the table
// takes more doubles of each cell besides).
TEST(MidWork, LeastPassesOfEachCellHoldOnTheGrid)
{
	for (int e = tavo::mid_first_exponent;
	     e < tavo::mid_first_exponent + tavo::mid_binades; ++e)
		for (int t = 0; t < 16; ++t) {
			long least = 1000;
			in_every_mode([&](const Mode &) {
				least = std::min(least,
				                 ref::least_cube_passes(e, t));
			});
			const int entry =
			    tavo::mid_least_passes[e - tavo::mid_first_exponent]
			                          [t];
			EXPECT_LE(entry, least)
			    << "cell " << t << " of 2^" << e;
			EXPECT_GE(entry + 1, least)
			    << "cell " << t << " of 2^" << e;
		}
}

// An array of magnitudes near 1 goes through a kernel's blocks near 1 whole.
TEST_P(KernelWork, NearOneArraysGoThroughTheBlocks)
{
	auto args = log_uniform(0x1p-5, 0x1p10, 64 * 32, 31, true);
	args[0] = 0x1p-5;
	args[1] = -0x1p10;
	{
		in_every_mode([&](const Mode &) {
			const auto out = traced(tavo::cube_roots, *k, args);
			EXPECT_EQ(tavo_trace::count(Kind::near_one),
			          static_cast<long>(args.size() /
			                            tavo::near_one_block))
			    << k->name;
			EXPECT_EQ(failures_against_scalar(
			              args, out, _TavoCubeRoot, k->name),
			          0);
		});
	}
}

// The library's array functions take the best kernel this processor runs:
// the first of the list whose runs_here says so, whatever the processor.
TEST(ArrayWork, ArrayFunctionsTakeTheBestKernel)
{
	const std::vector<const tavo::Kernel *> runnable =
	    tavo_test::runnable_kernels();
	ASSERT_FALSE(runnable.empty());
	const std::string want = runnable.front()->name;
	double a = 2.0, r;
	for (auto fn : {_TavoCubeRootArray, _TavoSquareRootArray}) {
		tavo_trace::reset();
		fn(1, &a, &r);
		ASSERT_EQ(tavo_trace::count(Kind::kernel), 1);
		long index = 0;
		for (const tavo_trace::Step &s : tavo_trace::steps)
			if (s.kind == Kind::kernel)
				index = s.passes;
		EXPECT_EQ(
		    tavo::kernels()[static_cast<std::size_t>(index)]->name,
		    want);
	}
}

} // namespace

// The AVX-512 kernel packs the positive arguments of a mixed block into
// full groups (its compress does it in one instruction), and so does the
// emulated kernel, its algorithm in plain C++: an array of both signs takes
// about half the lockstep rounds of the same magnitudes all positive, where
// lanes of negatives would otherwise ride along idle.
TEST(ArrayWork, SquareRootPacksPositiveArgumentsOfMixedBlocks)
{
	for (const tavo::Kernel *packing : tavo_test::runnable_kernels()) {
		if (std::string(packing->name) != "avx512" &&
		    std::string(packing->name) != "emulated")
			continue;
		const auto mixed = log_uniform(1e-6, 1e6, 4096, 37, true);
		std::vector<double> positive(mixed.size());
		for (std::size_t i = 0; i < mixed.size(); ++i)
			positive[i] = std::fabs(mixed[i]);
		auto rounds = [&](const std::vector<double> &args) {
			const auto out =
			    traced(tavo::square_roots, *packing, args);
			long r = tavo_trace::count(Kind::round);
			EXPECT_EQ(failures_against_scalar(args, out,
			                                  _TavoSquareRoot,
			                                  packing->name),
			          0);
			return r;
		};
		in_every_mode([&](const Mode &) {
			long all = rounds(positive), half = rounds(mixed);
			EXPECT_LE(10 * half, 6 * all)
			    << packing->name << ": " << half
			    << " rounds of both signs, " << all
			    << " all positive";
		});
	}
}

// The emulated kernel is the AVX-512 kernel's algorithm on the same lanes,
// in plain C++: where AVX-512 runs, the two make the same steps, pass by
// pass with the same estimates, on chunks of every kind (blocks near 1, the
// middle range, far jobs with blind runs, square roots in blocks and
// packed), and also when the planned runs and the sure passes overshoot and
// are redone.
TEST(ArrayWork, EmulatedKernelWorksAsTheAvx512Kernel)
{
	if (!tavo::avx512_kernel.runs_here() ||
	    !tavo::emulated_kernel.runs_here())
		GTEST_SKIP() << "no AVX-512 here, or no emulated kernel built";
	auto args = log_uniform(1e-300, 1e300, 1500, 43, true);
	for (double lo : {0x1p-5, 1e-6})
		for (double v : log_uniform(lo, 1.0 / lo, 700, 47, lo < 1e-3))
			args.push_back(v);
	for (double v : tavo_args::array_corpus(53))
		if (args.size() < 6000)
			args.push_back(v);
	const Roots roots[] = {tavo::cube_roots, tavo::square_roots};
	for (int extra : {0, 7})
		for (Roots r : roots)
			in_every_mode([&](const Mode &) {
				tavo_trace::extra_blind_passes = extra;
				tavo_trace::extra_sure_passes = extra;
				traced(r, tavo::avx512_kernel, args);
				const auto want = tavo_trace::steps;
				traced(r, tavo::emulated_kernel, args);
				const auto &got = tavo_trace::steps;
				tavo_trace::extra_blind_passes = 0;
				tavo_trace::extra_sure_passes = 0;
				ASSERT_EQ(got.size(), want.size());
				long differ = 0;
				for (std::size_t i = 0; i < got.size(); ++i)
					if ((got[i].kind != want[i].kind ||
					     got[i].passes != want[i].passes ||
					     !same_bits(got[i].value,
					                want[i].value)) &&
					    differ++ < 5)
						ADD_FAILURE()
						    << "step " << i << ": "
						    << static_cast<int>(
						           got[i].kind)
						    << " " << got[i].passes
						    << " " << hex(got[i].value)
						    << ", AVX-512 "
						    << static_cast<int>(
						           want[i].kind)
						    << " " << want[i].passes
						    << " "
						    << hex(want[i].value);
				EXPECT_EQ(differ, 0);
			});
}
