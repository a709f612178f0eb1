// SPDX-License-Identifier: MIT
/*
 * The arrays' plan for the cube root's far passes: which elements run
 * "blind" and for how many passes, in which order their lanes run, and how
 * the full passes group them.  plan.cpp says why a planned run is the
 * iteration's own.
 */
#ifndef TAVO_PLAN_H
#define TAVO_PLAN_H

#include "iteration.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tavo
{

/* One element's iteration, as far as the array code took it.  No default
 * member initializers: a chunk's jobs are not zeroed before use. */
struct Job {
	double x; /* what the iteration runs on (|a|, scaled if tiny) */
	double g; /* the estimate */
	std::int16_t blind; /* blind passes planned for its next run; 0: none */
	std::uint16_t index; /* in the chunk */
	bool done;           /* the stop test has ended it */
	bool lands_below;    /* in its run, g - q is the double below g */
	bool scaled;         /* a tiny argument, scaled by 2^894 */
	bool negative;
};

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

/* Rounding down, the passes whose quotient underflows to zero left after a
 * run of them, made one by one for the n jobs listed, in turn so that their
 * divisions overlap; `on` is scratch for n flags. */
void zero_quotient_passes(Job *jobs, const std::uint16_t *list, std::size_t n,
                          std::uint16_t *on);

/* An array of counters or flags zeroed (an array of arrays too), by a
 * loop that stays one: an initializer `= {}` of a hundred bytes or more is
 * a call to memset in some compilers' code (riscv64's GCC, clang), and the
 * library calls nothing (the build keeps the compilers from turning this
 * loop into that call too). */
template <class T, std::size_t n> inline void clear(T (&a)[n])
{
	for (T &e : a) {
		if constexpr (std::is_array_v<T>)
			clear(e);
		else
			e = 0;
	}
}

/* A counting sort's counts turned into the starts of their runs, in
 * order (an exclusive prefix sum); returns the total. */
inline std::size_t starts_from_counts(std::uint16_t *count, std::size_t n)
{
	std::size_t sum = 0;
	for (std::size_t i = 0; i < n; ++i) {
		std::size_t here = count[i];
		count[i] = static_cast<std::uint16_t>(sum);
		sum += here;
	}
	return sum;
}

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
 * under one pass, the logarithms' error under another); this many passes
 * one by one cover the rest, and a job that needs more is planned again. */
inline constexpr int bridge_passes = 16;

/* From an estimate g below the root, the first pass gives about
 * x/(3 g^2), so log2(g^3/x) becomes -2 log2(g^3/x) - log2(27), and
 * log2(27) = 4.755 is 608.6 in 128ths. */
inline constexpr int log2_27 = 608;

} // namespace plan

/* Full cube-root passes a job has left, about, in pairs, from log2(g^3/x):
 * the far passes lower it by cube_drop each, and from an estimate below the
 * root the first pass throws it as above. */
inline int full_pairs_left(const Job &j)
{
	using namespace plan;
	/* Chosen without a branch: estimates below and above the root come
	 * mixed, as for arguments on both sides of 1. */
	int r = cube_over_x(j);
	int from_below = std::max(-2 * r - log2_27, 0);
	r = r < 0 ? from_below : r;
	return static_cast<int>(static_cast<unsigned>(r) / (2 * cube_drop));
}

/*
 * The full passes take the jobs grouped by the work they have left:
 * full_pairs_left in classes, the last one open, counted as the jobs are
 * made (four counters a class, for the k-th job the (k mod 4)-th, so that a
 * run of equal classes does not make one chain of increments in memory).
 * Lanes run side by side then stop at about the same pass, and one element
 * left far above its root no longer holds up a whole group.
 */
template <std::size_t capacity> class FullPassGroups
{
      public:
	static constexpr int classes = 16, copies = 4;

	FullPassGroups()
	{
		clear(size_);
	}

	void add(std::size_t k, int pairs_left)
	{
		int c = std::min(pairs_left, classes - 1);
		of_[k] = static_cast<std::uint8_t>(c);
		++size_[c][k % copies];
	}

	/* The last, open class: where a job after blind passes goes (they
	 * leave g^3/x near 2^63, some 30 passes). */
	void add_after_blind(std::size_t k)
	{
		add(k, classes - 1);
	}

	/* All m jobs, in the order the full passes take them: class by class
	 * when the classes spread, as for arguments over many binades (a
	 * tenth of the jobs at least `spread` classes above another tenth),
	 * and otherwise in their own order, where the sort would cost more
	 * than it saves. */
	void order(std::size_t m, std::uint16_t *order) const
	{
		constexpr std::size_t spread = 3; /* classes: six passes */
		std::size_t start[classes], sum = 0, low = classes, high = 0;
		for (int c = 0; c < classes; ++c) {
			std::size_t here = 0;
			for (int i = 0; i < copies; ++i)
				here += size_[c][i];
			start[c] = sum;
			sum += here;
			if (10 * sum > m && low == classes)
				low = static_cast<std::size_t>(c);
			if (10 * (sum - here) < 9 * m)
				high = static_cast<std::size_t>(c);
		}
		if (high < low + spread) {
			for (std::size_t k = 0; k < m; ++k)
				order[k] = static_cast<std::uint16_t>(k);
			return;
		}
		for (std::size_t k = 0; k < m; ++k)
			order[start[of_[k]]++] = static_cast<std::uint16_t>(k);
	}

      private:
	std::uint8_t of_[capacity];
	std::uint16_t size_[classes][copies];
};

} // namespace tavo

#endif /* TAVO_PLAN_H */
