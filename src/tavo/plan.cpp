// SPDX-License-Identifier: MIT
/*
 * Planning the cube root's far passes for the arrays.
 *
 * Why a run checked on the pass after it is the iteration's own.  Far above
 * the root the quotient q = x/(g*g) is negligible: g - q rounds to a value
 * p(g) that does not depend on q, g itself (to nearest and upward, or any
 * mode when q underflows to zero) or the double below g (downward and
 * toward zero, q > 0).  Such a pass is g - p(g)/3 and needs no quotient, so
 * a run of them can be made "blind", many elements side by side.  The run
 * of N passes from g_0 is the iteration's if each of its N quotients q_i
 * leaves g_i - q_i at p(g_i), and one check covers them all:
 * - the quotients never fall, and grow strictly where they are positive
 *   and g^2 is finite: each estimate is below two thirds of the one
 *   before, so the quotient more than doubles;
 * - the q for which g - q rounds to p(g) form an interval: [0, t], or
 *   (0, t] for the double below, t the gap below g or half of it (or just
 *   {0} when rounding down with p(g) = g), and t never grows as g falls;
 * - so q_N, the quotient of the pass after the run, within its interval,
 *   and q_0 within its own (checked when the run was planned), put every
 *   q_i between within its own.  (To nearest, a quotient at t itself
 *   could round either way, but only the last one can be that large.)
 * Their stop tests all ask for another pass: the correction, about g/3,
 * dwarfs g * 2^-52.  The arrays check that pass after every run; when it is
 * not of the run's kind the element starts over in scalar code, slower
 * with the same bits.  Rounding down, a run whose quotients underflow to
 * zero may be followed by a second run whose quotients are positive, with
 * the few passes between made one by one.
 *
 * The counts come from the exponents and leading significand bits of g and
 * x: the bit pattern of a positive normal v, shifted right by 45, is
 * (e + 1023 + f) * 128 truncated, for v = 2^e (1 + f), a fixed-point
 * logarithm with seven bits after the point that lies below log2(v) by at
 * most 0.086 + 1/128 (log2(1 + f) >= f, by at most 0.086).  A plan that
 * overshoots costs only the restart; one that falls short leaves far passes
 * to the full passes.
 */

#include "plan.h"

#include "clear.h"
#include "counting_sort.h"
#include "iteration.h"
#include "job.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavo
{

using namespace plan;

bool Direction::down()
{
	if (down_ < 0)
		down_ = rounds_down() ? 1 : 0;
	return down_ != 0;
}

namespace
{

/* Rounding down, the passes of a job whose quotient underflows to zero,
 * made one by one, at most bridge_passes: while g - x/(g*g) is g, the pass
 * g - g/3.  The stages make those left after a run the same way, in lanes
 * (chunks.h: zero_quotients). */
void zero_quotient_passes(Job &j)
{
	for (int k = 0; k < bridge_passes; ++k) {
		double q = j.x / (j.g * j.g);
		if (j.g - q != j.g)
			return;
		j.g = j.g - j.g / 3.0;
		TAVO_TRACE(full, 1, j.g);
	}
}

} // namespace

void plan_blind(Job &j, Direction &direction)
{
	for (bool first = true;; first = false) {
		j.blind = 0;
		/* Passes that are surely far, less the checked one and the
		 * reserve. */
		int room = cube_over_x(j) - 1 - blind_threshold;
		int blind = room > 0 ? room / cube_drop : 0;
		if (blind <= 0)
			return;
		/* Is the next pass a far pass, and of which kind?  To nearest
		 * and upward it is one, with g - q = g, as the count says: a
		 * positive count makes cube_over_x at least 7149 + 1 + 225,
		 * and cube_over_x exceeds 128 log2(g^3 / x) by at most
		 * log_error (g's logarithm is taken from below, x's,
		 * subtracted, at most 12 too low), so log2(g^3 / x) >= 57.5;
		 * the quotient x / (g*g), with its two roundings, is then below
		 * g * 2^-57.4, under a sixteenth of an ulp of g, and g - q
		 * rounds to g to nearest and upward.  Rounding down it is g
		 * only for q = 0 and the double below g for q > 0, so the
		 * pass's own quotient tells.  The direction is asked after a
		 * far pass of the element, an inexact operation of its scalar
		 * function, which computes the probe itself for such an
		 * element. */
		if (!direction.down()) {
			j.lands_below = false;
		} else if (double d = j.g - j.x / (j.g * j.g); d == j.g) {
			j.lands_below = false;
			int over = 2 * log2_fixed(j.g) - log2_fixed(j.x) -
			           1023 * fixed - underflow_bound - zero_margin;
			int zero = over > 0 ? over / square_drop : 0;
			/* When that leaves no run, the few such passes are made
			 * here and the run planned after them. */
			if (zero <= 0 && first) {
				zero_quotient_passes(j);
				continue;
			}
			blind = std::min(blind, zero);
		} else if (is_below(d, j.g)) {
			j.lands_below = true;
		} else {
			return;
		}
#ifdef TAVO_TRACED
		if (blind > 0)
			blind += trace::extra_blind_passes();
#endif
		j.blind =
		    static_cast<std::int16_t>(std::clamp(blind, 0, max_blind));
		return;
	}
}

/* A radix sort on max_blind - count, two digits of six bits.  The low
 * digit's counters are kept four times over, one copy for each quarter of
 * the list, taken in turn, so that equal counts do not make one long chain
 * of increments in memory; copy c counts the c-th quarter, so the sort
 * stays stable.  The high digit's counters, one copy, are counted in the
 * same pass: after the first digit's pass equal high digits rarely follow
 * one another. */
std::size_t blind_order(const Job *jobs, std::size_t m, std::uint16_t *order,
                        std::uint16_t *scratch)
{
	constexpr int digit_bits = 6, buckets = 1 << digit_bits, copies = 4;
	static_assert(max_blind < 1 << (2 * digit_bits));
	std::uint16_t *list = scratch, *by_low = scratch + m;
	std::size_t n = 0;
	for (std::size_t k = 0; k < m; ++k) {
		list[n] = static_cast<std::uint16_t>(k);
		n += jobs[k].blind > 0;
	}
	auto key = [&](std::uint16_t k) { return max_blind - jobs[k].blind; };
	const std::size_t part = (n + copies - 1) / copies;
	/* low[d * copies + c]: digit d in copy c */
	std::uint16_t low[buckets * copies], high[buckets];
	clear(low);
	clear(high);
	for (std::size_t c = 0; c < copies; ++c)
		for (std::size_t e = c * part; e < std::min(n, c * part + part);
		     ++e) {
			int k = key(list[e]);
			++low[(k & (buckets - 1)) * copies + c];
			++high[k >> digit_bits];
		}
	starts_from_counts(low, buckets * copies);
	starts_from_counts(high, buckets);
	for (std::size_t c = 0; c < copies; ++c)
		for (std::size_t e = c * part; e < std::min(n, c * part + part);
		     ++e)
			by_low[low[(key(list[e]) & (buckets - 1)) * copies +
			           c]++] = list[e];
	for (std::size_t e = 0; e < n; ++e)
		order[high[key(by_low[e]) >> digit_bits]++] = by_low[e];
	return n;
}

} // namespace tavo
