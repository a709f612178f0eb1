// SPDX-License-Identifier: MIT
/*
 * The portable words: the lanes' words (lanes.h) in plain C++ on eight
 * lanes (a vector is eight doubles or eight 64-bit integers, a mask eight
 * bits), for processors the library has no vector kernel for (riscv64,
 * s390x, any other): the portable kernel is the lanes' algorithm in them.
 * Each lane of a floating-point word is the one IEEE operation of the
 * scalar code, in the caller's rounding mode; its division by 3 is the
 * divide, d / 3.0, the operation of cbrt_pass itself.  They are the
 * emulated words (words_emulated.h) tuned for a scalar out-of-order core,
 * where nothing runs side by side but what the core overlaps, and a lane's
 * divide is never free:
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
 *     store; the masked stores and the expand branch, which measured no
 *     slower than a branchless form.
 * A masked arithmetic word computes only the lanes of its mask.  No
 * instruction set, no environment.
 */
#ifndef TAVO_WORDS_PORTABLE_H
#define TAVO_WORDS_PORTABLE_H

#include "iteration.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

/* No instruction set of their own.  The words are forced inline and each
 * one's loop over the lanes is unrolled whole, so that a word is its eight
 * operations on values the compiler may keep in registers (as in
 * words_emulated.h, which says what the stack bounds took); the lanes'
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

struct PortableWords {
	struct D {
		double v[8];
	};
	struct I {
		std::int64_t v[8];
	};
	using M = std::uint8_t;
	static constexpr int lanes = 8;
	/* Plain C++: runs everywhere.  Its division by 3 is the divide
	 * itself, so it defines no thirds_from. */
	static bool runs_here()
	{
		return true;
	}
	/* A group a vector, a blind group two (see above). */
	static constexpr std::size_t vectors = 1, blind_vectors = 2;
	/* Groups near 1 and the far jobs' groups start untested (lanes_cube.h,
	 * lanes_sure.h): the stop test of eight lanes in plain code costs more
	 * than the count (1.30 times as fast on [0.5, 2], 1.01 to 1.09 on
	 * [1e-300, 1e300]). */
	static constexpr bool untested_starts = true;

	static TAVO_PORTABLE_WORD bool on(M m, int i)
	{
		return (m >> i & 1) != 0;
	}
	static TAVO_PORTABLE_WORD std::uint64_t u(std::int64_t a)
	{
		return static_cast<std::uint64_t>(a);
	}
	static TAVO_PORTABLE_WORD std::int64_t s(std::uint64_t a)
	{
		return static_cast<std::int64_t>(a);
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	static TAVO_PORTABLE_WORD D load(const double *p)
	{
		return loadu(p);
	}
	static TAVO_PORTABLE_WORD D loadu(const double *p)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	static TAVO_PORTABLE_WORD D maskz_loadu(M m, const double *p)
	{
		return mask_loadu(zero(), m, p);
	}
	static TAVO_PORTABLE_WORD D mask_loadu(const D &src, M m,
	                                       const double *p)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? p[i] : src.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD void store(double *p, const D &v)
	{
		storeu(p, v);
	}
	static TAVO_PORTABLE_WORD void storeu(double *p, const D &v)
	{
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			p[i] = v.v[i];
	}
	static TAVO_PORTABLE_WORD void mask_storeu(double *p, M m, const D &v)
	{
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = v.v[i];
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	static TAVO_PORTABLE_WORD D set(double a)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a;
		return r;
	}
	static TAVO_PORTABLE_WORD D zero()
	{
		return set(0.0);
	}
	static TAVO_PORTABLE_WORD D sub(const D &a, const D &b)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] - b.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD D mul(const D &a, const D &b)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] * b.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD D div(const D &a, const D &b)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] / b.v[i];
		return r;
	}
	/* |a| by clearing the sign bit, as another_pass takes it. */
	static TAVO_PORTABLE_WORD D abs(const D &a)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = __builtin_fabs(a.v[i]);
		return r;
	}
	/* a - b in the lanes of m, a elsewhere, computed there only. */
	static TAVO_PORTABLE_WORD D sub_where(M m, const D &a, const D &b)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? a.v[i] - b.v[i] : a.v[i];
		return r;
	}
	/* a * b in the lanes of m, src's elsewhere, computed there only. */
	static TAVO_PORTABLE_WORD D mask_mul(const D &src, M m, const D &a,
	                                     const D &b)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? a.v[i] * b.v[i] : src.v[i];
		return r;
	}
	/* d / 3: the divide of cbrt_pass itself. */
	static TAVO_PORTABLE_WORD D third(const D &d)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = d.v[i] / 3.0;
		return r;
	}
	/* The divide in every mode: no division of its own to nearest. */
	static constexpr bool has_third_nearest = false;
	/* The same for a blind pass's positive d, whatever the direction. */
	static TAVO_PORTABLE_WORD D third_positive(const D &d, bool)
	{
		return third(d);
	}

	/* Choices, bit for bit, no arithmetic: the lanes of m from b (else
	 * a); from a (else src); from a (else 0). */
	static TAVO_PORTABLE_WORD D blend(M m, const D &a, const D &b)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? b.v[i] : a.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD D mask_mov(const D &src, M m, const D &a)
	{
		return blend(m, src, a);
	}
	static TAVO_PORTABLE_WORD D maskz_mov(M m, const D &a)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? a.v[i] : 0.0;
		return r;
	}
	/* The lanes of m packed to p[0], p[1], ... (8 doubles written, those
	 * past the packed ones unspecified: each lane is stored to the next
	 * place, which moves on only past a lane of m); and back: p[0],
	 * p[1], ... stored to the lanes of m, nothing written to the
	 * others. */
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
	static TAVO_PORTABLE_WORD void expand_storeu(double *p, M m,
	                                             const double *packed)
	{
		int j = 0;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = packed[j++];
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	static TAVO_PORTABLE_WORD D or_sign(const D &g, const D &v)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] =
			    from_bits(bits(g.v[i]) |
			              (bits(v.v[i]) & 0x8000000000000000u));
		return r;
	}

	/* Quiet comparisons, a bit a lane (false for a NaN); the masked ones
	 * false outside m.  Every lane is compared (see above). */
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
	static TAVO_PORTABLE_WORD M ge(const D &a, const D &b)
	{
		return mask_ge(0xff, a, b);
	}
	static TAVO_PORTABLE_WORD M gt(const D &a, const D &b)
	{
		return where(
		    0xff, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isgreater(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PORTABLE_WORD M le(const D &a, const D &b)
	{
		return mask_le(0xff, a, b);
	}
	static TAVO_PORTABLE_WORD M lt(const D &a, const D &b)
	{
		return where(
		    0xff, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isless(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PORTABLE_WORD M mask_ge(M m, const D &a, const D &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isgreaterequal(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PORTABLE_WORD M mask_le(M m, const D &a, const D &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return __builtin_islessequal(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PORTABLE_WORD M mask_eq(M m, const D &a, const D &b)
	{
		/* == is the quiet equality. */
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] == b.v[i];
		    });
	}

	/* The bits of a double and back. */
	static TAVO_PORTABLE_WORD I as_int(const D &a)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(bits(a.v[i]));
		return r;
	}
	static TAVO_PORTABLE_WORD D as_double(const I &a)
	{
		D r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = from_bits(u(a.v[i]));
		return r;
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	static TAVO_PORTABLE_WORD I iset(std::int64_t a)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a;
		return r;
	}
	static TAVO_PORTABLE_WORD I izero()
	{
		return iset(0);
	}
	static TAVO_PORTABLE_WORD I iload(const std::int64_t *p)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	static TAVO_PORTABLE_WORD void istore(std::int64_t *p, const I &a)
	{
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			p[i] = a.v[i];
	}
	/* Eight bytes, or eight 16-bit integers, each widened to its lane. */
	static TAVO_PORTABLE_WORD I load_u8(const std::uint8_t *p)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = p[i];
		return r;
	}
	/* The low byte of each lane of m to p[lane]. */
	static TAVO_PORTABLE_WORD void mask_store_bytes(std::uint8_t *p, M m,
	                                                const I &a)
	{
		std::uint8_t sink;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			*(on(m, i) ? p + i : &sink) =
			    static_cast<std::uint8_t>(a.v[i]);
	}
	static TAVO_PORTABLE_WORD I iadd(const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) + u(b.v[i]));
		return r;
	}
	static TAVO_PORTABLE_WORD I isub(const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) - u(b.v[i]));
		return r;
	}
	static TAVO_PORTABLE_WORD I iand(const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] & b.v[i];
		return r;
	}
	/* The low 32 bits of a and of b, multiplied into 64. */
	static TAVO_PORTABLE_WORD I mul_low32(const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = s((u(a.v[i]) & 0xffffffffu) *
			           (u(b.v[i]) & 0xffffffffu));
		return r;
	}
	template <unsigned n> static TAVO_PORTABLE_WORD I shl(const I &a)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) << n);
		return r;
	}
	template <unsigned n> static TAVO_PORTABLE_WORD I shr(const I &a)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = s(u(a.v[i]) >> n);
		return r;
	}
	template <unsigned n>
	static TAVO_PORTABLE_WORD I maskz_shr(M m, const I &a)
	{
		return maskz_imov(m, shr<n>(a));
	}
	static TAVO_PORTABLE_WORD I imax(const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD I imin(const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = a.v[i] < b.v[i] ? a.v[i] : b.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD I mask_imin(const I &src, M m, const I &a,
	                                      const I &b)
	{
		return iblend(m, src, imin(a, b));
	}
	static TAVO_PORTABLE_WORD I maskz_imin(M m, const I &a, const I &b)
	{
		return iblend(m, izero(), imin(a, b));
	}
	static TAVO_PORTABLE_WORD I mask_iadd(const I &src, M m, const I &a,
	                                      const I &b)
	{
		return iblend(m, src, iadd(a, b));
	}
	static TAVO_PORTABLE_WORD I iblend(M m, const I &a, const I &b)
	{
		I r;
		TAVO_PORTABLE_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = on(m, i) ? b.v[i] : a.v[i];
		return r;
	}
	static TAVO_PORTABLE_WORD I mask_imov(const I &src, M m, const I &a)
	{
		return iblend(m, src, a);
	}
	static TAVO_PORTABLE_WORD I maskz_imov(M m, const I &a)
	{
		return iblend(m, izero(), a);
	}
	static TAVO_PORTABLE_WORD M igt(const I &a, const I &b)
	{
		return mask_igt(0xff, a, b);
	}
	static TAVO_PORTABLE_WORD M ilt(const I &a, const I &b)
	{
		return mask_igt(0xff, b, a);
	}
	static TAVO_PORTABLE_WORD M ieq(const I &a, const I &b)
	{
		return mask_ieq(0xff, a, b);
	}
	static TAVO_PORTABLE_WORD M mask_igt(M m, const I &a, const I &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] > b.v[i];
		    });
	}
	static TAVO_PORTABLE_WORD M mask_ieq(M m, const I &a, const I &b)
	{
		return where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] == b.v[i];
		    });
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	static TAVO_PORTABLE_WORD M mask_of(unsigned b)
	{
		return static_cast<M>(b);
	}
	static TAVO_PORTABLE_WORD M first(unsigned n)
	{
		return static_cast<M>((1u << n) - 1);
	}
	static TAVO_PORTABLE_WORD unsigned mask_bits(M m)
	{
		return m;
	}
	static TAVO_PORTABLE_WORD bool any(M m)
	{
		return m != 0;
	}

	/* The lanes a mask holds, in a few shifts and adds (no call). */
	static TAVO_PORTABLE_WORD int popcount(M m)
	{
		unsigned c = m - (m >> 1 & 0x55u);
		c = (c & 0x33u) + (c >> 2 & 0x33u);
		return static_cast<int>((c + (c >> 4)) & 0x0fu);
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
