// SPDX-License-Identifier: MIT
/*
 * The words the sets that hold eight lanes as four 128-bit quarters and have
 * no masked loads or stores (SSE2, NEON, VSX, z13) spell the same way from
 * their own: a quarter at a time, a masked load or store as one whole vector
 * when every lane is held and lane by lane otherwise (never touching memory
 * outside the mask), compress and expand through the lanes, the orders
 * below as the orders above with operands swapped (so as quiet or as
 * signalling as those), the zeros as constants.  A set's words derive from
 * Quarter_words<ItsWords> and give, besides the words of the operations,
 * load_lane<l> and store_lane<l> (lane l of a word from or to p[l]); these
 * find them, and the set's loadu, storeu, set, iset, istore, ge, gt and
 * mask_bits, when the lanes' algorithm uses them (SSE2 gives its own masked
 * loads and stores, compress, expand and orders instead: each quarter's
 * held lanes by the instruction for those two lanes, and the orders quiet
 * by cmpordpd).  Their types come from
 * the set's (deduced, or named in the bodies, which are instantiated only
 * where used).  The attributes are those of the words header included
 * before this one.
 */
#ifndef TAVO_WORDS_QUARTERS_H
#define TAVO_WORDS_QUARTERS_H

#include "words_composed.h"

#include <cstdint>

namespace tavo
{

template <class W> struct Quarter_words : Composed_words<W> {
	/* The four quarters of a word, each f(quarter). */
	template <class F> static TAVO_LANES_INLINE auto deach(F f)
	{
		return typename W::D{{f(0), f(1), f(2), f(3)}};
	}
	template <class F> static TAVO_LANES_INLINE auto ieach(F f)
	{
		return typename W::I{{f(0), f(1), f(2), f(3)}};
	}

	/* r with the lanes of b (the bits of a mask) read from p, nothing
	 * read for the others; the same for a store. */
	template <int... l, class D>
	static TAVO_LANES_INLINE void load_lanes(D &r, unsigned b,
	                                         const double *p)
	{
		(void)((b >> l & 1 ? (W::template load_lane<l>(r, p), 0) : 0) +
		       ...);
	}
	template <int... l, class D>
	static TAVO_LANES_INLINE void store_lanes(double *p, unsigned b,
	                                          const D &v)
	{
		(void)((b >> l & 1 ? (W::template store_lane<l>(p, v), 0) : 0) +
		       ...);
	}

	/* estimates or arguments of eight lanes from an aligned buffer */
	static TAVO_LANES_INLINE auto load(const double *p)
	{
		return W::loadu(p);
	}
	/* the arguments of the lanes held, 0 in the others (not read) */
	template <class M>
	static TAVO_LANES_INLINE auto maskz_loadu(const M &m, const double *p)
	{
		return mask_loadu(W::zero(), m, p);
	}
	/* the arguments of the lanes held, src (x = 1) in the others: a
	 * full mask in one go, any other lane by lane */
	template <class D, class M>
	static TAVO_LANES_INLINE D mask_loadu(D src, const M &m,
	                                      const double *p)
	{
		unsigned b = W::mask_bits(m);
		if (b == 0xff)
			return W::loadu(p);
		load_lanes<0, 1, 2, 3, 4, 5, 6, 7>(src, b, p);
		return src;
	}
	/* estimates of eight lanes to an aligned buffer, for their jobs */
	template <class D>
	static TAVO_LANES_INLINE void store(double *p, const D &v)
	{
		W::storeu(p, v);
	}
	/* the roots of the lanes held, nothing written for the others */
	template <class D, class M>
	static TAVO_LANES_INLINE void mask_storeu(double *p, const M &m,
	                                          const D &v)
	{
		unsigned b = W::mask_bits(m);
		if (b == 0xff)
			W::storeu(p, v);
		else
			store_lanes<0, 1, 2, 3, 4, 5, 6, 7>(p, b, v);
	}

	/* +0 in every lane; 0 in every integer lane */
	static TAVO_LANES_INLINE auto zero()
	{
		return W::set(0.0);
	}
	static TAVO_LANES_INLINE auto izero()
	{
		return W::iset(0);
	}

	/* x <= bound and x < bound: the range tests, the set's ge and gt
	 * with operands swapped */
	template <class D>
	static TAVO_LANES_INLINE auto le(const D &a, const D &b)
	{
		return W::ge(b, a);
	}
	template <class D>
	static TAVO_LANES_INLINE auto lt(const D &a, const D &b)
	{
		return W::gt(b, a);
	}

	/* The lanes of m packed to p[0], p[1], ... (up to 8 doubles written,
	 * those past the lanes of m unspecified); and back: p[0], p[1], ...
	 * stored to the lanes of m, nothing written to the others (up to 8
	 * doubles read from `packed`).  Lane by lane: each lane is stored at
	 * the count of the lanes of m below it, and that count moves on past
	 * the lanes of m only, so no branch; a store never goes past p[7]. */
	/* the positive normal arguments of a vector, packed into a list */
	template <class D, class M>
	static TAVO_LANES_INLINE void compress_storeu(double *p, const M &m,
	                                              const D &a)
	{
		alignas(16) double t[8];
		W::store(t, a);
		unsigned b = W::mask_bits(m), k = 0;
		for (unsigned l = 0; l < 8; ++l) {
			p[k] = t[l];
			k += b >> l & 1;
		}
	}
	/* their roots, back to the lanes they came from */
	template <class M>
	static TAVO_LANES_INLINE void expand_storeu(double *p, const M &m,
	                                            const double *packed)
	{
		unsigned k = 0;
		for (unsigned b = W::mask_bits(m); b != 0; b &= b - 1) {
			unsigned l = static_cast<unsigned>(__builtin_ctz(b));
			p[l] = packed[k++];
		}
	}

	/* The low byte of each lane of m to p[lane], one by one. */
	/* the classes of the lanes taken */
	template <class M, class I>
	static TAVO_LANES_INLINE void mask_store_bytes(std::uint8_t *p,
	                                               const M &m, const I &v)
	{
		alignas(16) std::int64_t t[8];
		W::istore(t, v);
		for (unsigned b = W::mask_bits(m); b != 0; b &= b - 1) {
			unsigned l = static_cast<unsigned>(__builtin_ctz(b));
			p[l] = static_cast<std::uint8_t>(t[l]);
		}
	}
};

} // namespace tavo

#endif /* TAVO_WORDS_QUARTERS_H */
