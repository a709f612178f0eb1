// SPDX-License-Identifier: MIT
/*
 * The full passes' groups: the jobs of a chunk in the order the full
 * passes take them, by the work each has left, counted from the plan's
 * fixed-point logarithms (plan.h).
 */
#ifndef TAVO_GROUPS_H
#define TAVO_GROUPS_H

#include "clear.h"
#include "job.h"
#include "plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tavo
{

namespace plan
{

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

#endif /* TAVO_GROUPS_H */
