// SPDX-License-Identifier: MIT
/*
 * The tables of the AVX2 words' compress and expand (words_avx2.h): for
 * each of the sixteen masks of a 256-bit half's four lanes, the
 * permutation that packs its held lanes to the front, and the one that
 * puts them back.  Data only, made at compile time.
 */
#ifndef TAVO_WORDS_AVX2_PERMUTATIONS_H
#define TAVO_WORDS_AVX2_PERMUTATIONS_H

#include <cstdint>

namespace tavo::avx2
{

/* The permutations of compress and expand for the four lanes of a half:
 * for mask m, the 32-bit indices (two a double) that vpermps takes.
 * Compress puts the k-th lane of m at lane k; expand puts lane k at the
 * k-th lane of m.  The other lanes take lane 0: they are not used. */
struct Permutation {
	alignas(32) std::int32_t index[8];
};

constexpr Permutation compress_permutation(unsigned m)
{
	Permutation p{};
	int k = 0;
	for (int i = 0; i < 4; ++i)
		if (m >> i & 1) {
			p.index[2 * k] = 2 * i;
			p.index[2 * k + 1] = 2 * i + 1;
			++k;
		}
	for (; k < 4; ++k)
		p.index[2 * k + 1] = 1;
	return p;
}

constexpr Permutation expand_permutation(unsigned m)
{
	Permutation p{};
	int k = 0;
	for (int i = 0; i < 4; ++i) {
		int from = m >> i & 1 ? k++ : 0;
		p.index[2 * i] = 2 * from;
		p.index[2 * i + 1] = 2 * from + 1;
	}
	return p;
}

struct Permutations {
	Permutation compress[16], expand[16];
};

constexpr Permutations make_permutations()
{
	Permutations t{};
	for (unsigned m = 0; m < 16; ++m) {
		t.compress[m] = compress_permutation(m);
		t.expand[m] = expand_permutation(m);
	}
	return t;
}

inline constexpr Permutations permutations = make_permutations();

} // namespace tavo::avx2

#endif /* TAVO_WORDS_AVX2_PERMUTATIONS_H */
