// SPDX-License-Identifier: MIT
/*
 * The emulated words: the words of words_avx512.h in plain C++, on eight
 * lanes held in memory (a vector is eight doubles or eight 64-bit
 * integers, a mask eight bits), so that the lanes' algorithm (lanes.h and
 * the files beside it) runs, and is tested, on every machine.  Each lane
 * of a floating-point word is the one IEEE operation of the scalar code,
 * in the caller's rounding mode; its division by 3 is the divide, d / 3.0,
 * the operation of cbrt_pass itself.  A masked word computes only the
 * lanes of its mask, as AVX-512 raises nothing for the others; the
 * comparisons are the quiet ones (invalid only for a signalling NaN, as
 * AVX-512's _OQ predicates).  No instruction set, no environment.
 */
#ifndef TAVO_WORDS_EMULATED_H
#define TAVO_WORDS_EMULATED_H

#include "iteration.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

/* No instruction set of their own.  The lanes' functions are left to the
 * compiler to inline or not: forced inline, as the AVX-512 words are, they
 * made this file one of the project's slowest to compile (21 s under the
 * sanitizers), for a kernel that is not shipped and whose speed and frames
 * promise nothing. */
#define TAVO_LANES
#define TAVO_LANES_INLINE inline
/* And the loops over the vectors of a group are left as loops: vectors in
 * memory gain nothing from unrolling, and each copy of the loop's body would
 * take temporaries of its own in the frame (a long array's blind passes
 * twice the stack with 16 copies, at -O3). */
#define TAVO_LANES_UNROLL(n)

namespace tavo
{

struct EmulatedWords {
	struct D {
		double v[8];
	};
	struct I {
		std::int64_t v[8];
	};
	using M = std::uint8_t;
	static constexpr int lanes = 8;
	/* The groups of the AVX-512 words, so that their paths run here. */
	static constexpr std::size_t vectors = 8, blind_vectors = 16;

	static TAVO_LANES_INLINE bool on(M m, int i)
	{
		return (m >> i & 1) != 0;
	}
	static TAVO_LANES_INLINE std::uint64_t u(std::int64_t a)
	{
		return static_cast<std::uint64_t>(a);
	}
	static TAVO_LANES_INLINE std::int64_t s(std::uint64_t a)
	{
		return static_cast<std::int64_t>(a);
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	static TAVO_LANES_INLINE D load(const double *p)
	{
		return loadu(p);
	}
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	static TAVO_LANES_INLINE D maskz_loadu(M m, const double *p)
	{
		return mask_loadu(zero(), m, p);
	}
	static TAVO_LANES_INLINE D mask_loadu(const D &src, M m,
	                                      const double *p)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? p[i] : src.v[i];
		return r;
	}
	static TAVO_LANES_INLINE void store(double *p, const D &v)
	{
		storeu(p, v);
	}
	static TAVO_LANES_INLINE void storeu(double *p, const D &v)
	{
		for (int i = 0; i < 8; ++i)
			p[i] = v.v[i];
	}
	static TAVO_LANES_INLINE void mask_storeu(double *p, M m, const D &v)
	{
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = v.v[i];
	}
	/* A double a lane to p[index], the lanes of m. */
	static TAVO_LANES_INLINE void scatter(double *p, M m, const I &index,
	                                      const D &v)
	{
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[index.v[i]] = v.v[i];
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	static TAVO_LANES_INLINE D set(double a)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a;
		return r;
	}
	static TAVO_LANES_INLINE D zero()
	{
		return set(0.0);
	}
	static TAVO_LANES_INLINE D sub(const D &a, const D &b)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] - b.v[i];
		return r;
	}
	static TAVO_LANES_INLINE D mul(const D &a, const D &b)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] * b.v[i];
		return r;
	}
	static TAVO_LANES_INLINE D div(const D &a, const D &b)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] / b.v[i];
		return r;
	}
	/* |a| by clearing the sign bit, as another_pass takes it. */
	static TAVO_LANES_INLINE D abs(const D &a)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = __builtin_fabs(a.v[i]);
		return r;
	}
	/* a - b in the lanes of m, a elsewhere, computed there only. */
	static TAVO_LANES_INLINE D sub_where(M m, const D &a, const D &b)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? a.v[i] - b.v[i] : a.v[i];
		return r;
	}
	/* a * b in the lanes of m, src's elsewhere, computed there only. */
	static TAVO_LANES_INLINE D mask_mul(const D &src, M m, const D &a,
	                                    const D &b)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? a.v[i] * b.v[i] : src.v[i];
		return r;
	}
	/* d / 3: the divide of cbrt_pass itself. */
	static TAVO_LANES_INLINE D third(const D &d)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = d.v[i] / 3.0;
		return r;
	}
	/* The divide in every mode: no division of its own to nearest. */
	static constexpr bool has_third_nearest = false;
	/* The same for a blind pass's positive d, whatever the direction. */
	static TAVO_LANES_INLINE D third_positive(const D &d, bool)
	{
		return third(d);
	}

	/* Choices, bit for bit, no arithmetic: the lanes of m from b (else
	 * a); from a (else src); from a (else 0). */
	static TAVO_LANES_INLINE D blend(M m, const D &a, const D &b)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? b.v[i] : a.v[i];
		return r;
	}
	static TAVO_LANES_INLINE D mask_mov(const D &src, M m, const D &a)
	{
		return blend(m, src, a);
	}
	static TAVO_LANES_INLINE D maskz_mov(M m, const D &a)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? a.v[i] : 0.0;
		return r;
	}
	/* The lanes of m packed to p[0], p[1], ... (8 doubles written, the
	 * rest 0); and back: p[0], p[1], ... stored to the lanes of m, nothing
	 * written to the others. */
	static TAVO_LANES_INLINE void compress_storeu(double *p, M m,
	                                              const D &a)
	{
		D r = zero();
		int j = 0;
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				r.v[j++] = a.v[i];
		storeu(p, r);
	}
	static TAVO_LANES_INLINE void expand_storeu(double *p, M m,
	                                            const double *packed)
	{
		int j = 0;
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = packed[j++];
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	static TAVO_LANES_INLINE D or_sign(const D &g, const D &v)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] =
			    from_bits(bits(g.v[i]) |
			              (bits(v.v[i]) & 0x8000000000000000u));
		return r;
	}

	/* Quiet comparisons, a bit a lane (false for a NaN); the masked ones
	 * compare only in m, false outside it. */
	template <class F> static TAVO_LANES_INLINE M where(M m, F f)
	{
		unsigned r = 0;
		for (int i = 0; i < 8; ++i)
			if (on(m, i) && f(i))
				r |= 1u << i;
		return static_cast<M>(r);
	}
	static TAVO_LANES_INLINE M ge(const D &a, const D &b)
	{
		return mask_ge(0xff, a, b);
	}
	static TAVO_LANES_INLINE M gt(const D &a, const D &b)
	{
		return where(
		    0xff, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isgreater(a.v[i], b.v[i]);
		    });
	}
	static TAVO_LANES_INLINE M le(const D &a, const D &b)
	{
		return mask_le(0xff, a, b);
	}
	static TAVO_LANES_INLINE M lt(const D &a, const D &b)
	{
		return where(
		    0xff, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isless(a.v[i], b.v[i]);
		    });
	}
	static TAVO_LANES_INLINE M mask_ge(M m, const D &a, const D &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isgreaterequal(a.v[i], b.v[i]);
		    });
	}
	static TAVO_LANES_INLINE M mask_le(M m, const D &a, const D &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return __builtin_islessequal(a.v[i], b.v[i]);
		    });
	}
	static TAVO_LANES_INLINE M mask_eq(M m, const D &a, const D &b)
	{
		/* == is the quiet equality. */
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] == b.v[i];
		    });
	}

	/* The bits of a double and back. */
	static TAVO_LANES_INLINE I as_int(const D &a)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(bits(a.v[i]));
		return r;
	}
	static TAVO_LANES_INLINE D as_double(const I &a)
	{
		D r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = from_bits(u(a.v[i]));
		return r;
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	static TAVO_LANES_INLINE I iset(std::int64_t a)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a;
		return r;
	}
	static TAVO_LANES_INLINE I izero()
	{
		return iset(0);
	}
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	static TAVO_LANES_INLINE void istore(std::int64_t *p, const I &a)
	{
		for (int i = 0; i < 8; ++i)
			p[i] = a.v[i];
	}
	/* Eight 16-bit integers, each widened to its lane. */
	static TAVO_LANES_INLINE I load_u8(const std::uint8_t *p)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	static TAVO_LANES_INLINE I load_u16(const std::uint16_t *p)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	/* The low byte of each lane of m to p[lane]. */
	static TAVO_LANES_INLINE void mask_store_bytes(std::uint8_t *p, M m,
	                                               const I &a)
	{
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = static_cast<std::uint8_t>(a.v[i]);
	}
	static TAVO_LANES_INLINE I iadd(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) + u(b.v[i]));
		return r;
	}
	static TAVO_LANES_INLINE I isub(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) - u(b.v[i]));
		return r;
	}
	static TAVO_LANES_INLINE I iand(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] & b.v[i];
		return r;
	}
	static TAVO_LANES_INLINE I ior(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] | b.v[i];
		return r;
	}
	/* The low 32 bits of a and of b, multiplied into 64. */
	static TAVO_LANES_INLINE I mul_low32(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = s((u(a.v[i]) & 0xffffffffu) *
			           (u(b.v[i]) & 0xffffffffu));
		return r;
	}
	template <unsigned n> static TAVO_LANES_INLINE I shl(const I &a)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) << n);
		return r;
	}
	template <unsigned n> static TAVO_LANES_INLINE I shr(const I &a)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) >> n);
		return r;
	}
	template <unsigned n>
	static TAVO_LANES_INLINE I maskz_shr(M m, const I &a)
	{
		return maskz_imov(m, shr<n>(a));
	}
	static TAVO_LANES_INLINE I imax(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
		return r;
	}
	static TAVO_LANES_INLINE I imin(const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i];
		return r;
	}
	static TAVO_LANES_INLINE I mask_imin(const I &src, M m, const I &a,
	                                     const I &b)
	{
		return iblend(m, src, imin(a, b));
	}
	static TAVO_LANES_INLINE I maskz_imin(M m, const I &a, const I &b)
	{
		return iblend(m, izero(), imin(a, b));
	}
	static TAVO_LANES_INLINE I mask_iadd(const I &src, M m, const I &a,
	                                     const I &b)
	{
		return iblend(m, src, iadd(a, b));
	}
	static TAVO_LANES_INLINE I iblend(M m, const I &a, const I &b)
	{
		I r;
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? b.v[i] : a.v[i];
		return r;
	}
	static TAVO_LANES_INLINE I mask_imov(const I &src, M m, const I &a)
	{
		return iblend(m, src, a);
	}
	static TAVO_LANES_INLINE I maskz_imov(M m, const I &a)
	{
		return iblend(m, izero(), a);
	}
	static TAVO_LANES_INLINE M igt(const I &a, const I &b)
	{
		return mask_igt(0xff, a, b);
	}
	static TAVO_LANES_INLINE M ilt(const I &a, const I &b)
	{
		return mask_igt(0xff, b, a);
	}
	static TAVO_LANES_INLINE M ieq(const I &a, const I &b)
	{
		return mask_ieq(0xff, a, b);
	}
	static TAVO_LANES_INLINE M mask_igt(M m, const I &a, const I &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] > b.v[i];
		    });
	}
	static TAVO_LANES_INLINE M mask_ieq(M m, const I &a, const I &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] == b.v[i];
		    });
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		return static_cast<M>(b);
	}
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		return static_cast<M>((1u << n) - 1);
	}
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		return m;
	}
	static TAVO_LANES_INLINE bool any(M m)
	{
		return m != 0;
	}

	/* The lanes a mask holds, in a few shifts and adds (no call). */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		unsigned c = m - (m >> 1 & 0x55u);
		c = (c & 0x33u) + (c >> 2 & 0x33u);
		return static_cast<int>((c + (c >> 4)) & 0x0fu);
	}
};

} // namespace tavo

#endif /* TAVO_WORDS_EMULATED_H */
