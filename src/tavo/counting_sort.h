// SPDX-License-Identifier: MIT
/*
 * The step the library's counting sorts share: the blind runs' order
 * (blind_order, plan.cpp) and the middle range's classes (cube_mid,
 * lanes_cube.h).
 */
#ifndef TAVO_COUNTING_SORT_H
#define TAVO_COUNTING_SORT_H

#include <cstddef>
#include <cstdint>

namespace tavo
{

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

} // namespace tavo

#endif /* TAVO_COUNTING_SORT_H */
