// SPDX-License-Identifier: MIT
/*
 * The emulated words: the words of words_avx512.h in plain C++, on eight
 * lanes (words_plain.h, which holds the words the portable words share),
 * so that the lanes' algorithm (lanes.h and the files beside it) runs, and
 * is tested, on every machine, within the stack bounds of the shipped
 * kernels.  What they keep of their own is what makes them AVX-512's: its
 * groups, so that its paths run here, and comparisons, byte stores and a
 * compress that touch only the lanes of their mask (the compress into a
 * zeroed vector), as AVX-512 raises nothing for the others and its _OQ
 * predicates are quiet; the masked arithmetic words, which compute only
 * the lanes of their mask, the plain words share.
 */
#ifndef TAVO_WORDS_EMULATED_H
#define TAVO_WORDS_EMULATED_H

#include "words_plain.h"

#include <cstddef>
#include <cstdint>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

/* No instruction set of their own.  The words are forced inline and each
 * one's loop over the lanes is unrolled whole, as words_plain.h says why.
 * The lanes' functions themselves are left to the compiler to inline or
 * not: forced inline, as the AVX-512 words have them, they saved 0.5 KB more
 * of the short arrays' square roots and doubled this file's compile time
 * (15 s under the sanitizers, 7 s at -O2, against 8 s and 4 s), for a
 * kernel that is not shipped and whose speed promises nothing. */
#define TAVO_LANES
#define TAVO_LANES_INLINE inline
#define TAVO_EMULATED_WORD inline __attribute__((always_inline))
#define TAVO_EMULATED_PRAGMA(text) _Pragma(#text)
#define TAVO_EMULATED_LANES TAVO_EMULATED_PRAGMA(GCC unroll 8)
/* But the loops over the vectors of a group are left as loops: each copy of
 * the loop's body would take temporaries of its own in the frame (a long
 * array's blind passes twice the stack with 16 copies, at -O3). */
#define TAVO_LANES_UNROLL(n)

namespace tavo
{

struct EmulatedWords : Plain_words<EmulatedWords> {
	/* The groups of the AVX-512 words, so that their paths run here. */
	static constexpr std::size_t vectors = 8, blind_vectors = 16;

	/* The lanes of m packed to p[0], p[1], ... (8 doubles written, the
	 * rest 0), as AVX-512's compress into a zeroed vector and its store. */
	static TAVO_EMULATED_WORD void compress_storeu(double *p, M m,
	                                               const D &a)
	{
		D r = zero();
		int j = 0;
		TAVO_EMULATED_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				r.v[j++] = a.v[i];
		storeu(p, r);
	}

	/* The bits of the lanes of m where f(lane): the comparisons' mask,
	 * each lane compared only in m, as AVX-512's masked compares. */
	template <class F> static TAVO_EMULATED_WORD M where(M m, F f)
	{
		unsigned r = 0;
		TAVO_EMULATED_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i) && f(i))
				r |= 1u << i;
		return static_cast<M>(r);
	}

	/* The low byte of each lane of m to p[lane], the others' bytes not
	 * written, as AVX-512's masked narrowing store. */
	static TAVO_EMULATED_WORD void mask_store_bytes(std::uint8_t *p, M m,
	                                                const I &a)
	{
		TAVO_EMULATED_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = static_cast<std::uint8_t>(a.v[i]);
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using emulated_words = EmulatedWords;

} // namespace tavo

#undef TAVO_EMULATED_WORD
#undef TAVO_EMULATED_LANES
#undef TAVO_EMULATED_PRAGMA

#endif /* TAVO_WORDS_EMULATED_H */
