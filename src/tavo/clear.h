// SPDX-License-Identifier: MIT
/*
 * Zeroing arrays in the library's frames without a call.
 */
#ifndef TAVO_CLEAR_H
#define TAVO_CLEAR_H

#include <cstddef>
#include <type_traits>

namespace tavo
{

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

} // namespace tavo

#endif /* TAVO_CLEAR_H */
