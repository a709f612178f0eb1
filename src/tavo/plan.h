// SPDX-License-Identifier: MIT
/*
 * The arrays' plan for the cube root's far passes: which jobs run "blind"
 * and for how many passes, in which order their lanes run, and the
 * fixed-point logarithms the counts are made from.  plan.cpp says why a
 * planned run is the iteration's own; groups.h groups the jobs for the
 * full passes that follow.
 */
#ifndef TAVO_PLAN_H
#define TAVO_PLAN_H

#include "iteration.h"
#include "job.h"

#include <cstddef>
#include <cstdint>

namespace tavo
{

/* Blind passes a job may be given: more than any element needs (1225), and
 * the bound of the sort's key. */
inline constexpr int max_blind = 2047;

/* The lazily told rounding direction (see rounds_down in iteration.h): the
 * probe is computed the first time a plan needs it, which is always after a
 * far pass of the element at hand, an inexact operation of its scalar
 * function (or one on which that function computes the probe itself). */
class Direction
{
      public:
	bool down();

      private:
	signed char down_ = -1;
};

/* Plans the job's next run of blind passes from its estimate, which is
 * past at least one pass that asked for another: sets blind and
 * lands_below, or blind = 0 when no run is worth it.  Rounding down, a job
 * whose quotients underflow only a few more passes gets those passes here
 * first. */
void plan_blind(Job &j, Direction &direction);

/* The jobs among the m with blind passes to make, listed in `order` by
 * decreasing count; `scratch` holds 2 * m entries.  Returns how many. */
std::size_t blind_order(const Job *jobs, std::size_t m, std::uint16_t *order,
                        std::uint16_t *scratch);

/* The plan's constants, each from the arithmetic it comes from (plan.cpp
 * says why the counts made with them are safe). */
namespace plan
{

/* The fixed-point logarithms' unit, and their error, rounded up. */
inline constexpr int fixed = 128;
inline constexpr int log_error = 12; /* (0.086 + 1/128) * 128 = 12.0 */

/* log2(v) * 128 + 1023 * 128, from below within log_error. */
inline int log2_fixed(double v)
{
	return static_cast<int>(bits(v) >> 45);
}

/* 3 log2(g) - log2(x), in 128ths: log2(g^3 / x), from below within four
 * times log_error. */
inline int cube_over_x(const Job &j)
{
	return 3 * log2_fixed(j.g) - log2_fixed(j.x) - 2 * 1023 * fixed;
}

/* A far pass takes g to about 2g/3: log2(g^3) falls by 3 log2(3/2) =
 * 1.755, and log2(g^2) by 1.170, in 128ths 224.6 and 149.8, rounded up so
 * that a count made with them never runs long. */
inline constexpr int cube_drop = 225;
inline constexpr int square_drop = 150;

/* A pass is far while x/g^3 < 2^-54: the quotient then lies below
 * g * 2^-54, under half an ulp of g and under the gap below it.  The blind
 * run ends one pass early, kept in reserve, and the pass after it is
 * checked. */
inline constexpr int far_bound = 54 * fixed;
inline constexpr int blind_threshold = far_bound + log_error + cube_drop;
static_assert(blind_threshold == 7149);

/* Rounding down, g - q is g only for q = 0: the quotient underflows while
 * g^2 > x * 2^1074 (or g^2 overflows), and the run must end before it
 * stops doing so.  2 log2(g) - log2(x) from the fixed-point logarithms is
 * within 0.1 of the truth; 0.2 more are kept in reserve: 0.3 in all. */
inline constexpr int underflow_bound = 1074 * fixed;
inline constexpr int zero_margin = 3 * fixed / 10;
static_assert(zero_margin == 38);

/* The runs of zero quotients end a few passes early (the margin above is
 * under one pass, the logarithms' error under another); this many passes,
 * each checked, cover the rest, and a job that needs more is planned
 * again. */
inline constexpr int bridge_passes = 16;

} // namespace plan

} // namespace tavo

#endif /* TAVO_PLAN_H */
