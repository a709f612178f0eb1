// SPDX-License-Identifier: MIT
/*
 * The words a set without masked instructions (AVX2, SSE2, NEON, VSX,
 * z13) spells from its other words, the same way in each: a masked word as the
 * word on every lane and a choice, a compare under a mask as the compare
 * and an AND, the integer clamps as a compare and a choice.  A set's words
 * derive from Composed_words<ItsWords>, and these find its own words when
 * the lanes' algorithm uses them.  Each computes every lane, which the
 * algorithm allows (lanes.h: the lanes outside a mask hold values whose
 * operations raise nothing), but mask_mul, whose other lanes multiply 1
 * by 1.  The masks may be a set's own, or anything its & and its choices
 * take (AVX2's complement of a mask); the attributes are those of the
 * words header included before this one.
 */
#ifndef TAVO_WORDS_COMPOSED_H
#define TAVO_WORDS_COMPOSED_H

#if !defined(TAVO_LANES_INLINE)
#error "include a words header first"
#endif

namespace tavo
{

template <class W> struct Composed_words {
	/* the arguments of the lanes held, src (x = 1) in the others: the
	 * set's load of the lanes held, 0 in the others, and a choice */
	template <class D, class M>
	static TAVO_LANES_INLINE D mask_loadu(D src, const M &m,
	                                      const double *p)
	{
		return W::blend(m, src, W::maskz_loadu(m, p));
	}
	/* a from the lanes of m, src elsewhere: the jump's estimate */
	template <class D, class M>
	static TAVO_LANES_INLINE auto mask_mov(const D &src, const M &m,
	                                       const D &a)
	{
		return W::blend(m, src, a);
	}
	/* a * b in the lanes of m, src's elsewhere, where 1 * 1 is made, so
	 * that no lane outside m raises a flag: x * 2^894 of the
	 * tiny-argument rule, in the tiny lanes only */
	template <class D, class M>
	static TAVO_LANES_INLINE auto mask_mul(const D &src, const M &m,
	                                       const D &a, const D &b)
	{
		const D one = W::set(1.0);
		return W::blend(
		    m, src, W::mul(W::blend(m, one, a), W::blend(m, one, b)));
	}
	/* Quiet comparisons under a mask, false outside it: another_pass's
	 * |delta| >= g * 2^-52, the square root's a <= 0. */
	template <class D, class M>
	static TAVO_LANES_INLINE auto mask_ge(const M &m, const D &a,
	                                      const D &b)
	{
		return m & W::ge(a, b);
	}
	template <class D, class M>
	static TAVO_LANES_INLINE auto mask_le(const M &m, const D &a,
	                                      const D &b)
	{
		return m & W::le(a, b);
	}
	/* Integer comparisons: a < b as b > a; under a mask. */
	template <class I>
	static TAVO_LANES_INLINE auto ilt(const I &a, const I &b)
	{
		return W::igt(b, a);
	}
	template <class I, class M>
	static TAVO_LANES_INLINE auto mask_igt(const M &m, const I &a,
	                                       const I &b)
	{
		return m & W::igt(a, b);
	}
	template <class I, class M>
	static TAVO_LANES_INLINE auto mask_ieq(const M &m, const I &a,
	                                       const I &b)
	{
		return m & W::ieq(a, b);
	}
	/* An integer choice on the bits, by the doubles' (the downward
	 * halvings' closed form, short of or past the power; the clamps). */
	template <class M, class I>
	static TAVO_LANES_INLINE I iblend(const M &m, const I &a, const I &b)
	{
		return W::as_int(W::blend(m, W::as_double(a), W::as_double(b)));
	}
	/* The plan's clamps: a compare and a choice. */
	template <class I>
	static TAVO_LANES_INLINE auto imax(const I &a, const I &b)
	{
		return W::iblend(W::igt(b, a), a, b);
	}
	template <class I>
	static TAVO_LANES_INLINE auto imin(const I &a, const I &b)
	{
		return W::iblend(W::igt(a, b), a, b);
	}
	/* Integer words under a mask, as the word and a choice (src's, or 0,
	 * elsewhere): the blind run cut and clamped, the traced build's extra
	 * passes, the work from below the root, the jump's halvings. */
	template <class I, class M>
	static TAVO_LANES_INLINE auto mask_imin(const I &src, const M &m,
	                                        const I &a, const I &b)
	{
		return W::iblend(m, src, imin(a, b));
	}
	template <class I, class M>
	static TAVO_LANES_INLINE auto maskz_imin(const M &m, const I &a,
	                                         const I &b)
	{
		return W::maskz_imov(m, imin(a, b));
	}
	template <class I, class M>
	static TAVO_LANES_INLINE auto mask_iadd(const I &src, const M &m,
	                                        const I &a, const I &b)
	{
		return W::iblend(m, src, W::iadd(a, b));
	}
	template <class I, class M>
	static TAVO_LANES_INLINE auto mask_imov(const I &src, const M &m,
	                                        const I &a)
	{
		return W::iblend(m, src, a);
	}
	template <unsigned n, class I, class M>
	static TAVO_LANES_INLINE auto maskz_shr(const M &m, const I &a)
	{
		return W::maskz_imov(m, W::template shr<n>(a));
	}
};

} // namespace tavo

#endif /* TAVO_WORDS_COMPOSED_H */
