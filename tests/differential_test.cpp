// SPDX-License-Identifier: MIT
// The library against the literal transcription of the iteration, bit for
// bit, in all four rounding modes.  The library skips work where the
// iteration's rounding makes the outcome of a pass predictable; these tests
// are what shows that the skipping never changes a bit.
//
// TAVO_DIFF_LONG=N runs N arguments per function (spread over the four
// modes) on every core, as a long one-off check.

#include "arguments.h"
#include "flush.h"
#include "fp_test.h"
#include "reference.h"

#include "tavo/roots.h"

#include <atomic>
#if defined(__linux__)
#include <sched.h>
#endif
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

using tavo_test::all_modes;
using tavo_test::hex;
using tavo_test::RoundingGuard;
using tavo_test::same_bits;

struct Mismatch {
	const char *fn;
	const char *mode;
	double arg, got, want;
};

struct Comparer {
	std::vector<Mismatch> found;
	long compared = 0;

	void check(double a, const char *mode)
	{
		double y = _TavoCubeRoot(a), r = ref::cube_root(a);
		if (!same_bits(y, r))
			found.push_back({"cbrt", mode, a, y, r});
		y = _TavoSquareRoot(a);
		r = ref::square_root(a);
		if (!same_bits(y, r))
			found.push_back({"sqrt", mode, a, y, r});
		++compared;
	}
};

void report(const std::vector<Mismatch> &found, std::uint64_t seed)
{
	for (std::size_t i = 0; i < found.size() && i < 20; ++i) {
		const Mismatch &m = found[i];
		ADD_FAILURE()
		    << m.fn << "(" << hex(m.arg) << ") in " << m.mode
		    << " rounding is " << hex(m.got) << ", the iteration gives "
		    << hex(m.want) << " (seed " << seed << ")";
	}
	EXPECT_EQ(found.size(), 0u) << "mismatches in all";
}

// Runs `body(comparer, mode)` for each rounding mode on a thread of its own
// (the rounding mode is per thread) and gathers the mismatches.
template <class Body> std::vector<Mismatch> in_all_modes(Body body)
{
	std::vector<Comparer> per_mode(std::size(all_modes));
	std::vector<std::thread> threads;
	for (std::size_t m = 0; m < std::size(all_modes); ++m)
		threads.emplace_back([&, m] {
			RoundingGuard guard(all_modes[m].mode);
			body(per_mode[m], all_modes[m].name);
		});
	for (auto &t : threads)
		t.join();
	std::vector<Mismatch> all;
	for (auto &c : per_mode)
		all.insert(all.end(), c.found.begin(), c.found.end());
	return all;
}

// Compares every argument of `args` in every rounding mode.
void compare_all(const std::vector<double> &args, std::uint64_t s)
{
	report(in_all_modes([&](Comparer &c, const char *mode) {
		       for (double a : args)
			       c.check(a, mode);
		       EXPECT_EQ(c.compared, static_cast<long>(args.size()));
	       }),
	       s);
}

TEST(Differential, RandomBitPatterns)
{
	const std::uint64_t s = tavo_args::seed();
	compare_all(
	    tavo_args::random_bit_patterns(s, tavo_args::scaled(100000)), s);
}

TEST(Differential, EveryBinadeBothSigns)
{
	const std::uint64_t s = tavo_args::seed();
	const auto args = tavo_args::thin(tavo_args::every_binade(
	    s + 1, static_cast<int>(tavo_args::scaled(8))));
	// Thinned for emulation or not, the list keeps both signs about
	// evenly (the thinning once kept only positive ones at even divisors).
	const auto negative = std::count_if(
	    args.begin(), args.end(), [](double a) { return std::signbit(a); });
	EXPECT_NEAR(static_cast<double>(negative) /
	                static_cast<double>(args.size()),
	            0.5, 0.1)
	    << negative << " negative of " << args.size();
	compare_all(args, s);
}

TEST(Differential, SwitchNeighbourhoods)
{
	const std::uint64_t s = tavo_args::seed();
	compare_all(tavo_args::switch_neighbourhoods(
	                s + 2, static_cast<int>(tavo_args::scaled(64, 1)),
	                static_cast<int>(tavo_args::scaled(256))),
	            s);
}

// Where the stop test meets equality (arguments.h): a library whose test
// stopped there would keep the iteration's bits on most arguments.  Each
// row first shows, on the literal iteration's own estimates, that it still
// is what it is kept for: in its mode, the pass before the last has
// |delta| == g * 2^-52, and the last pass moves the estimate or keeps it
// as the row says.
TEST(Differential, StopTestMetWithEquality)
{
	for (const tavo_args::StopTestEquality &row :
	     tavo_args::stop_test_equalities()) {
		const tavo_test::Mode *mode = nullptr;
		for (const tavo_test::Mode &m : all_modes)
			if (std::string(m.name) == row.mode)
				mode = &m;
		ASSERT_NE(mode, nullptr) << row.mode;
		RoundingGuard guard(mode->mode);
		std::vector<double> trail;
		ref::cube_root_iteration(row.a, &trail);
		ASSERT_GE(trail.size(), 3u) << hex(row.a);
		// That pass again, from the estimate before it.
		const std::size_t at = trail.size() - 2;
		double g = trail[at - 1];
		double delta = (g - row.a / (g * g)) / 3.0;
		EXPECT_EQ(std::fabs(delta), trail[at] * 0x1p-52)
		    << "cbrt(" << hex(row.a) << ") in " << row.mode << ": pass "
		    << at + 1 << " of " << trail.size();
		EXPECT_EQ(!same_bits(trail[at], trail[at + 1]),
		          row.last_pass_moves)
		    << "cbrt(" << hex(row.a) << ") in " << row.mode << ": "
		    << hex(trail[at]) << " then " << hex(trail[at + 1]);
	}
	const std::uint64_t s = tavo_args::seed();
	compare_all(tavo_args::stop_test_equality_arguments(), s);
}

// Under flush-to-zero and denormals-are-zero, which any library linked
// with -ffast-math switches on for its whole process (x86's MXCSR FTZ and
// DAZ, AArch64's FPCR.FZ), the functions give other results for subnormal
// arguments (and subnormal intermediates), but still those of the literal
// iteration run under the same setting: the shortcuts check every
// prediction with the arithmetic itself, and form the double below g on
// its bit pattern.
TEST(Differential, UnderFlushToZeroAndDenormalsAreZero)
{
#ifndef TAVO_FLUSH_CONTROL
	GTEST_SKIP() << "flush-to-zero rows (x86's FTZ, DAZ and FTZ+DAZ, "
	                "AArch64's FZ) not run: "
	             << tavo_fp::no_flush_control();
#else
	const std::uint64_t s = tavo_args::seed() + 3;
	std::vector<double> args =
	    tavo_args::random_bit_patterns(s, tavo_args::scaled(20000));
	auto more = tavo_args::thin(tavo_args::every_binade(s + 1, 2));
	args.insert(args.end(), more.begin(), more.end());
	for (const tavo_fp::FlushSetting &setting : tavo_fp::flush_settings)
		tavo_test::in_every_mode([&](const tavo_test::Mode &m) {
			SCOPED_TRACE(setting.name);
			Comparer c;
			{
				tavo_fp::FlushGuard on(setting);
				for (double a : args)
					c.check(a, m.name);
			}
			report(c.found, s);
			// And the setting was in force: it moves the roots of
			// the least subnormal (under FTZ alone its square root,
			// whose first guess flushes; otherwise both).
			const double least = 0x1p-1074;
			const double y = _TavoCubeRoot(least),
			             r = _TavoSquareRoot(least);
			tavo_fp::FlushGuard on(setting);
			EXPECT_FALSE(same_bits(_TavoCubeRoot(least), y) &&
			             same_bits(_TavoSquareRoot(least), r))
			    << "the roots of " << hex(least) << " are "
			    << hex(y) << " and " << hex(r) << " under "
			    << setting.name << " as under gradual underflow";
		});
#endif
}

// The long run, opt-in: TAVO_DIFF_LONG=1000000000.
TEST(Differential, LongRun)
{
	const char *env = std::getenv("TAVO_DIFF_LONG");
	if (!env)
		GTEST_SKIP() << "set TAVO_DIFF_LONG=N to compare N arguments "
		                "per function";
	const long total = std::strtol(env, nullptr, 10);
	// As many threads as the process may run on (taskset, cgroups), not
	// as the machine has.
	unsigned threads = std::max(1u, std::thread::hardware_concurrency());
#if defined(__linux__)
	cpu_set_t allowed;
	if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
		threads =
		    static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
#endif
	const std::uint64_t s = tavo_args::seed();
	const long chunk = 1 << 16;
	std::atomic<long> next{0};
	std::mutex lock;
	std::vector<Mismatch> found;
	long compared = 0;
	auto start = std::chrono::steady_clock::now();
	std::vector<std::thread> pool;
	for (unsigned t = 0; t < threads; ++t)
		pool.emplace_back([&] {
			Comparer c;
			for (;;) {
				long first = next.fetch_add(chunk);
				if (first >= total)
					break;
				long last = std::min(total, first + chunk);
				// Chunks rotate through the modes; each has its
				// own stream of arguments.
				const auto &m = all_modes[(first / chunk) % 4];
				RoundingGuard guard(m.mode);
				std::mt19937_64 rng(
				    s ^ static_cast<std::uint64_t>(first));
				for (long i = first; i < last; ++i)
					c.check(std::bit_cast<double>(rng()),
					        m.name);
			}
			std::lock_guard<std::mutex> g(lock);
			compared += c.compared;
			found.insert(found.end(), c.found.begin(),
			             c.found.end());
		});
	for (auto &t : pool)
		t.join();
	double seconds = std::chrono::duration<double>(
	                     std::chrono::steady_clock::now() - start)
	                     .count();
	std::printf("long run: %ld arguments per function, 4 modes, seed %llu, "
	            "%u threads, %.0f s, %zu mismatches\n",
	            compared, static_cast<unsigned long long>(s), threads,
	            seconds, found.size());
	EXPECT_EQ(compared, total);
	report(found, s);
}

} // namespace
