// SPDX-License-Identifier: MIT
/*
 * The portable words: the lanes' words (lanes.h) in plain C++ on eight
 * lanes (words_plain.h, which holds the words the emulated words share),
 * for processors the library has no vector kernel for (riscv64, s390x, any
 * other): the portable kernel is the lanes' algorithm in them.  They are
 * the emulated words (words_emulated.h) tuned for a scalar out-of-order
 * core, where nothing runs side by side but what the core overlaps, and a
 * lane's divide is never free; what they keep of their own is that tuning:
 *   - a group is one vector (8 lanes), a blind group two, so that a group's
 *     lanes that have stopped run few passes in vain, while the divides of
 *     its lanes, independent, still keep the divider busy (the emulated
 *     words' 64 and 128 lanes measured up to 10 % slower on the cube roots
 *     of [1e-6, 1e6] and 4 % on [1e-300, 1e300], GCC 12 -O2 without
 *     vectorisation on x86-64, and no faster anywhere beyond the noise);
 *   - the comparisons compute every lane and set the mask's bits without
 *     a branch, which the lanes allow (the lanes outside a mask hold values
 *     that raise nothing, lanes.h, and the comparisons are quiet, invalid
 *     only for a signalling NaN, as the scalar code's): a branch a lane
 *     measured 3 to 6 % slower on the far cube roots, whose plan's lanes
 *     differ as the data do, and 3 to 10 % faster where every lane goes
 *     the same way (the square roots of [0.5, 2]), which stay well ahead
 *     of the scalar loops either way;
 *   - the compress and the byte stores choose the place, not whether to
 *     store; the masked stores and the expand branch (the shared words),
 *     which measured no slower than a branchless form.
 * A masked arithmetic word computes only the lanes of its mask.  No
 * instruction set, no environment.
 */
#ifndef TAVO_WORDS_PORTABLE_H
#define TAVO_WORDS_PORTABLE_H

#include "words_plain.h"

#include <cstddef>
#include <cstdint>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

/* No instruction set of their own.  The words are forced inline and each
 * one's loop over the lanes is unrolled whole, so that a word is its eight
 * operations on values the compiler may keep in registers (as in
 * words_plain.h, which says what the stack bounds took); the lanes'
 * functions are left to the compiler to inline or not, and the loops over
 * the vectors of a group as loops. */
#define TAVO_LANES
#define TAVO_LANES_INLINE inline
#define TAVO_PORTABLE_WORD inline __attribute__((always_inline))
#define TAVO_PORTABLE_PRAGMA(text) _Pragma(#text)
#define TAVO_PORTABLE_LANES TAVO_PORTABLE_PRAGMA(GCC unroll 8)
#define TAVO_LANES_UNROLL(n)

namespace tavo
{

struct PortableWords : Plain_words<PortableWords> {
	/* A group a vector, a blind group two (see above). */
	static constexpr std::size_t vectors = 1, blind_vectors = 2;
	/* Groups near 1 and the far jobs' groups start untested (lanes_cube.h,
	 * lanes_sure.h): the stop test of eight lanes in plain code costs more
	 * than the count (1.30 times as fast on [0.5, 2], 1.01 to 1.09 on
	 * [1e-300, 1e300]). */
	static constexpr bool untested_starts = true;
	/* The middle range's classes from the table of least passes
	 * (lanes_cube.h): the passes it saves cost more than its reads (1.08
	 * to 1.17 times as fast on [1e-6, 1e6]). */
	static constexpr bool table_classes = true;

	/* The lanes of m packed to p[0], p[1], ... (8 doubles written, those
	 * past the packed ones unspecified): each lane is stored to the next
	 * place, which moves on only past a lane of m, so no branch. */
	static TAVO_PORTABLE_WORD void compress_storeu(double *p, M m,
	                                               const D &a)
	{
		int j = 0;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i) {
			p[j] = a.v[i];
			j += on(m, i);
		}
	}

	/* The bits of the lanes of m where f(lane): the comparisons' mask,
	 * every lane compared (see above). */
	template <class F> static TAVO_PORTABLE_WORD M where(M m, F f)
	{
		unsigned r = 0;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			/* & on the bits, not &&: no branch a lane. */
			r |= (static_cast<unsigned>(on(m, i)) &
			      static_cast<unsigned>(static_cast<bool>(f(i))))
			     << i;
		return static_cast<M>(r);
	}

	/* The low byte of each lane of m to p[lane]: every lane stored, those
	 * outside m to a sink, so no branch. */
	static TAVO_PORTABLE_WORD void mask_store_bytes(std::uint8_t *p, M m,
	                                                const I &a)
	{
		std::uint8_t sink;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			*(on(m, i) ? p + i : &sink) =
			    static_cast<std::uint8_t>(a.v[i]);
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using portable_words = PortableWords;

} // namespace tavo

#undef TAVO_PORTABLE_WORD
#undef TAVO_PORTABLE_LANES
#undef TAVO_PORTABLE_PRAGMA

#endif /* TAVO_WORDS_PORTABLE_H */
