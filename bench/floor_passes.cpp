// SPDX-License-Identifier: MIT
// The passes an element makes in each kernel this processor runs, counted
// on the benchmark's arrays (ranges.h) in the traced build: the floor's
// work, which floor.py multiplies by the costs tavo_floor_bench measures.
// Counts, never times: the same on every machine that runs the kernel.
//
//   tavo_floor_passes [--modes all] > passes.json
//
// For each kernel, range, root and rounding mode (round-to-nearest unless
// --modes all), per element:
//   full     passes that divide: the lanes making a round of full passes
//            (trace `round`), the passes made in scalar code (`full`,
//            `fast`), and the first passes a kernel makes in lanes for
//            the far cube-root jobs (`first_in_lanes`);
//   blind    passes that do not wait for a quotient, as the array code
//            plans them for the kernel's blind runs (`blind`);
//   slots    lane-slots of the full passes: each round's group of lanes
//            (the trace `round` gives it; a round computes every lane of
//            its group, stopped or not), summed; `group` is the largest;
//   literal  the literal iteration's passes, and `far` those of them
//            whose quotient changes nothing (g - q is g, or the double
//            below g), which a divide-free pass could make;
//   skipped  literal - full - blind: the square root's jumps, and for
//            the cube root 0 (a check of the counts);
//   checks   the divides that check each blind run on the pass after it
//            (scalar code, one an element a run), not in `full`.
// Every root is compared with the scalar function's bits; a difference
// fails the run.
//
// Not counted anywhere: the divides of the square root's jump checks (one
// or two a vector that jumps) and, rounding down, the quotient that tells
// the kind of a far job's next pass.

#include "ranges.h"
#include "reference.h"
#include "trace.h"

#include "tavo/job.h"
#include "tavo/kernel.h"
#include "tavo/plan.h"
#include "tavo/roots.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

using tavo_trace::Kind;

// What the traced arrays said of the blind runs and of the far jobs'
// first passes made in lanes.
struct Seen {
	long blind = 0;  // passes planned for the blind runs
	long checks = 0; // jobs of the blind runs: one check each
	long lanes_first = 0;
};

Seen seen_in_trace()
{
	Seen s;
	for (const tavo_trace::Step &t : tavo_trace::steps) {
		if (t.kind == Kind::blind) {
			s.blind += t.passes;
			++s.checks;
		}
		if (t.kind == Kind::first_in_lanes)
			s.lanes_first += t.passes;
	}
	return s;
}

struct Literal {
	long passes = 0, far = 0;
};

// The literal iteration's passes on the element, and which of them are
// far: the estimate after the pass is g - p/3 (g - p/2), p being g or the
// double below g, as if the quotient were not there.
Literal literal(bool cube, double a)
{
	std::vector<double> trail;
	double g0;
	if (cube) {
		double x = ref::cube_root_iterated_argument(a);
		x = x < 0.0 ? -x : x;
		ref::cube_root_iteration(x, &trail);
		g0 = x * (x > 1.0 ? 0.125 : 8.0);
	} else {
		if (!(a > 0.0))
			return {};
		ref::square_root_iteration(a, &trail);
		g0 = a * (a > 1.0 ? 0.25 : 4.0);
	}
	Literal l;
	l.passes = static_cast<long>(trail.size());
	double g = g0;
	for (double next : trail) {
		if (std::isfinite(g) && g > 0.0) {
			double below = std::bit_cast<double>(
			    std::bit_cast<std::uint64_t>(g) - 1);
			for (double p : {g, below})
				if (next ==
				    (cube ? g - p / 3.0 : g - p * 0.5)) {
					++l.far;
					break;
				}
		}
		g = next;
	}
	return l;
}

const struct {
	const char *name;
	int mode;
} modes[] = {{"nearest", FE_TONEAREST},
             {"upward", FE_UPWARD},
             {"downward", FE_DOWNWARD},
             {"towardzero", FE_TOWARDZERO}};

bool same_bits(double a, double b)
{
	return (std::isnan(a) && std::isnan(b)) ||
	       std::bit_cast<std::uint64_t>(a) ==
	           std::bit_cast<std::uint64_t>(b);
}

// The traced rounds of the roots of args on k: how many, the lanes they
// made passes in, and the most lanes of one.
struct Rounds {
	long rounds = 0, lanes = 0, slots = 0, group = 0;
};

Rounds rounds_of(const tavo::Kernel &k, bool cube,
                 const std::vector<double> &args, std::vector<double> &out)
{
	out.resize(args.size());
	tavo_trace::reset();
	(cube ? tavo::cube_roots : tavo::square_roots)(k, args.size(),
	                                               args.data(), out.data());
	Rounds r;
	for (const tavo_trace::Step &s : tavo_trace::steps)
		if (s.kind == Kind::round) {
			++r.rounds;
			r.lanes += s.passes;
			r.slots += static_cast<long>(s.value);
			r.group = std::max(r.group, static_cast<long>(s.value));
		}
	return r;
}

// One row: counts per element, as a JSON object.  False when a root's bits
// differ from the scalar function's.
bool row(const tavo::Kernel &k, const tavo_bench::Range &r, bool cube,
         const char *mode, bool first_row)
{
	const std::vector<double> args =
	    tavo_bench::log_uniform(r.lo, r.hi, r.both_signs);
	const std::size_t n = args.size();
	std::vector<double> out;
	const Rounds rounds = rounds_of(k, cube, args, out);
	const Seen seen = seen_in_trace();
	const long scalar =
	    tavo_trace::count(Kind::full) + tavo_trace::count(Kind::fast);
	long wrong = 0;
	Literal lit;
	for (std::size_t i = 0; i < n; ++i) {
		double want = (cube ? _TavoCubeRoot : _TavoSquareRoot)(args[i]);
		if (!same_bits(out[i], want) && wrong++ < 5)
			std::fprintf(
			    stderr,
			    "%s %s %s %s: root of %a is %a, scalar %a\n",
			    k.name, r.name, cube ? "cbrt" : "sqrt", mode,
			    args[i], out[i], want);
		Literal l = literal(cube, args[i]);
		lit.passes += l.passes;
		lit.far += l.far;
	}
	const long full = rounds.lanes + scalar + seen.lanes_first;
	const double per = 1.0 / static_cast<double>(n);
	std::printf("%s\n    {\"kernel\": \"%s\", \"range\": \"%s\", "
	            "\"fn\": \"%s\", \"mode\": \"%s\", \"group\": %ld, "
	            "\"full\": %.4f, \"blind\": %.4f, \"slots\": %.4f, "
	            "\"literal\": %.4f, \"far\": %.4f, \"skipped\": %.4f, "
	            "\"checks\": %.4f, \"rounds\": %ld}",
	            first_row ? "" : ",", k.name, r.name,
	            cube ? "cbrt" : "sqrt", mode, rounds.group,
	            static_cast<double>(full) * per,
	            static_cast<double>(seen.blind) * per,
	            static_cast<double>(rounds.slots) * per,
	            static_cast<double>(lit.passes) * per,
	            static_cast<double>(lit.far) * per,
	            static_cast<double>(lit.passes - full - seen.blind) * per,
	            static_cast<double>(seen.checks) * per, rounds.rounds);
	return wrong == 0;
}

} // namespace

int main(int argc, char **argv)
{
	bool all_modes = false;
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--modes") == 0 && i + 1 < argc &&
		    std::strcmp(argv[i + 1], "all") == 0) {
			all_modes = true;
			++i;
		} else {
			std::fprintf(stderr, "usage: %s [--modes all]\n",
			             argv[0]);
			return 2;
		}
	}
	bool ok = true, first = true;
	std::printf("{\"rows\": [");
	for (const tavo::Kernel *k : tavo::kernels()) {
		if (!k->runs_here())
			continue;
		for (const auto &m : modes) {
			if (!all_modes && m.mode != FE_TONEAREST)
				continue;
			std::fesetround(m.mode);
			for (const tavo_bench::Range &r : tavo_bench::ranges)
				for (bool cube : {true, false}) {
					ok &= row(*k, r, cube, m.name, first);
					first = false;
				}
			std::fesetround(FE_TONEAREST);
		}
	}
	std::printf("\n]}\n");
	if (!ok)
		std::fprintf(stderr, "roots differ from the scalar bits\n");
	return ok ? 0 : 1;
}
