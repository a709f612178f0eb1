// SPDX-License-Identifier: MIT
/*
 * The words the two sets in plain C++ (words_portable.h, words_emulated.h)
 * write the same way: eight lanes, a vector eight doubles or eight 64-bit
 * integers, a mask eight bits.  Each lane of a floating-point word is the
 * one IEEE operation of the scalar code, in the caller's rounding mode; its
 * division by 3 is the divide, d / 3.0, the operation of cbrt_pass itself.
 * A masked arithmetic word computes only the lanes of its mask, so that it
 * raises nothing for the others; the comparisons are the quiet ones
 * (invalid only for a signalling NaN, as the scalar code's).  A set's words
 * derive from Plain_words<ItsWords> and give what the two choose
 * differently: their groups (vectors, blind_vectors, untested_starts),
 * where (which lanes a comparison computes), compress_storeu and
 * mask_store_bytes; these find them, and any word a set gives of its own,
 * through W.  No instruction set, no environment.
 */
#ifndef TAVO_WORDS_PLAIN_H
#define TAVO_WORDS_PLAIN_H

#include "iteration.h"

#include <cstdint>

/* The words are forced inline and each one's loop over the lanes is
 * unrolled whole, so that a word is its eight operations on values the
 * compiler may keep in registers: left to the compiler, a word's result and
 * operands were eight doubles in the frame of whichever lanes' function ran
 * it, and the stack bounds of the arrays (4 KB up to 64 elements, 20 KB for
 * any) did not hold for the emulated kernel (4320 bytes for 33 square roots
 * at -O2, GCC 12; 3576 with the words so).  A set's own words are written
 * the same way, by its header's macros. */
#define TAVO_PLAIN_WORD inline __attribute__((always_inline))
#define TAVO_PLAIN_PRAGMA(text) _Pragma(#text)
#define TAVO_PLAIN_LANES TAVO_PLAIN_PRAGMA(GCC unroll 8)
#define TAVO_PLAIN_WORD_LAMBDA __attribute__((always_inline))

namespace tavo
{

template <class W> struct Plain_words {
	struct D {
		double v[8];
	};
	struct I {
		std::int64_t v[8];
	};
	using M = std::uint8_t;
	static constexpr int lanes = 8;
	/* Plain C++: runs everywhere.  Its division by 3 is the divide
	 * itself, so it defines no thirds_from: nothing for the kernel test
	 * of divisions to check. */
	static bool runs_here()
	{
		return true;
	}

	static TAVO_PLAIN_WORD bool on(M m, int i)
	{
		return (m >> i & 1) != 0;
	}
	static TAVO_PLAIN_WORD std::uint64_t u(std::int64_t a)
	{
		return static_cast<std::uint64_t>(a);
	}
	static TAVO_PLAIN_WORD std::int64_t s(std::uint64_t a)
	{
		return static_cast<std::int64_t>(a);
	}
	/* A vector of doubles or integers made lane by lane, f(i) the lane
	 * i: the loop every lane-wise word is, unrolled whole and forced
	 * inline with its lambda, as the words are. */
	template <class V, class F> static TAVO_PLAIN_WORD V each(F f)
	{
		V r;
		TAVO_PLAIN_LANES
		for (int i = 0; i < 8; ++i)
			r.v[i] = f(i);
		return r;
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	static TAVO_PLAIN_WORD D load(const double *p)
	{
		return W::loadu(p);
	}
	static TAVO_PLAIN_WORD D loadu(const double *p)
	{
		return each<D>([&](int i)
		                   TAVO_PLAIN_WORD_LAMBDA { return p[i]; });
	}
	static TAVO_PLAIN_WORD D maskz_loadu(M m, const double *p)
	{
		return W::mask_loadu(W::zero(), m, p);
	}
	static TAVO_PLAIN_WORD D mask_loadu(const D &src, M m, const double *p)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return on(m, i) ? p[i] : src.v[i];
		});
	}
	static TAVO_PLAIN_WORD void store(double *p, const D &v)
	{
		W::storeu(p, v);
	}
	static TAVO_PLAIN_WORD void storeu(double *p, const D &v)
	{
		TAVO_PLAIN_LANES
		for (int i = 0; i < 8; ++i)
			p[i] = v.v[i];
	}
	static TAVO_PLAIN_WORD void mask_storeu(double *p, M m, const D &v)
	{
		TAVO_PLAIN_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = v.v[i];
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode. */
	static TAVO_PLAIN_WORD D set(double a)
	{
		return each<D>([&](int) TAVO_PLAIN_WORD_LAMBDA { return a; });
	}
	static TAVO_PLAIN_WORD D zero()
	{
		return W::set(0.0);
	}
	static TAVO_PLAIN_WORD D sub(const D &a, const D &b)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return a.v[i] - b.v[i];
		});
	}
	static TAVO_PLAIN_WORD D mul(const D &a, const D &b)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return a.v[i] * b.v[i];
		});
	}
	static TAVO_PLAIN_WORD D div(const D &a, const D &b)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return a.v[i] / b.v[i];
		});
	}
	/* |a| by clearing the sign bit, as another_pass takes it. */
	static TAVO_PLAIN_WORD D abs(const D &a)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return __builtin_fabs(a.v[i]);
		});
	}
	/* a - b in the lanes of m, a elsewhere, computed there only. */
	static TAVO_PLAIN_WORD D sub_where(M m, const D &a, const D &b)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return on(m, i) ? a.v[i] - b.v[i] : a.v[i];
		});
	}
	/* a * b in the lanes of m, src's elsewhere, computed there only. */
	static TAVO_PLAIN_WORD D mask_mul(const D &src, M m, const D &a,
	                                  const D &b)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return on(m, i) ? a.v[i] * b.v[i] : src.v[i];
		});
	}
	/* d / 3: the divide of cbrt_pass itself. */
	static TAVO_PLAIN_WORD D third(const D &d)
	{
		return each<D>(
		    [&](int i) TAVO_PLAIN_WORD_LAMBDA { return d.v[i] / 3.0; });
	}
	/* The divide in every mode: no division of its own to nearest. */
	static constexpr bool has_third_nearest = false;
	/* The same for a blind pass's positive d, whatever the direction. */
	static TAVO_PLAIN_WORD D third_positive(const D &d, bool)
	{
		return W::third(d);
	}

	/* The lanes of m from b, the others from a, bit for bit: the
	 * doubles' choice and the integers' alike. */
	template <class V>
	static TAVO_PLAIN_WORD V choose(M m, const V &a, const V &b)
	{
		return each<V>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return on(m, i) ? b.v[i] : a.v[i];
		});
	}

	/* Choices, bit for bit, no arithmetic: the lanes of m from b (else
	 * a); from a (else src); from a (else 0). */
	static TAVO_PLAIN_WORD D blend(M m, const D &a, const D &b)
	{
		return choose(m, a, b);
	}
	static TAVO_PLAIN_WORD D mask_mov(const D &src, M m, const D &a)
	{
		return W::blend(m, src, a);
	}
	static TAVO_PLAIN_WORD D maskz_mov(M m, const D &a)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return on(m, i) ? a.v[i] : 0.0;
		});
	}
	/* The compress's way back (the compress is each set's own): p[0],
	 * p[1], ... stored to the lanes of m, nothing written to the
	 * others. */
	static TAVO_PLAIN_WORD void expand_storeu(double *p, M m,
	                                          const double *packed)
	{
		int j = 0;
		TAVO_PLAIN_LANES
		for (int i = 0; i < 8; ++i)
			if (on(m, i))
				p[i] = packed[j++];
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	static TAVO_PLAIN_WORD D or_sign(const D &g, const D &v)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return from_bits(bits(g.v[i]) |
			                 (bits(v.v[i]) & 0x8000000000000000u));
		});
	}

	/* Quiet comparisons, a bit a lane (false for a NaN); the masked ones
	 * false outside m: each the lane's comparison in the set's where,
	 * which says which lanes it computes. */
	static TAVO_PLAIN_WORD M ge(const D &a, const D &b)
	{
		return W::mask_ge(0xff, a, b);
	}
	static TAVO_PLAIN_WORD M gt(const D &a, const D &b)
	{
		return W::where(
		    0xff, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isgreater(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PLAIN_WORD M le(const D &a, const D &b)
	{
		return W::mask_le(0xff, a, b);
	}
	static TAVO_PLAIN_WORD M lt(const D &a, const D &b)
	{
		return W::where(
		    0xff, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isless(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PLAIN_WORD M mask_ge(M m, const D &a, const D &b)
	{
		return W::where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return __builtin_isgreaterequal(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PLAIN_WORD M mask_le(M m, const D &a, const D &b)
	{
		return W::where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return __builtin_islessequal(a.v[i], b.v[i]);
		    });
	}
	static TAVO_PLAIN_WORD M mask_eq(M m, const D &a, const D &b)
	{
		/* == is the quiet equality. */
		return W::where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] == b.v[i];
		    });
	}

	/* The bits of a double and back. */
	static TAVO_PLAIN_WORD I as_int(const D &a)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return s(bits(a.v[i]));
		});
	}
	static TAVO_PLAIN_WORD D as_double(const I &a)
	{
		return each<D>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return from_bits(u(a.v[i]));
		});
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	static TAVO_PLAIN_WORD I iset(std::int64_t a)
	{
		return each<I>([&](int) TAVO_PLAIN_WORD_LAMBDA { return a; });
	}
	static TAVO_PLAIN_WORD I izero()
	{
		return W::iset(0);
	}
	static TAVO_PLAIN_WORD I iload(const std::int64_t *p)
	{
		return each<I>([&](int i)
		                   TAVO_PLAIN_WORD_LAMBDA { return p[i]; });
	}
	static TAVO_PLAIN_WORD void istore(std::int64_t *p, const I &a)
	{
		TAVO_PLAIN_LANES
		for (int i = 0; i < 8; ++i)
			p[i] = a.v[i];
	}
	/* Eight bytes, or eight 16-bit integers, each widened to its lane. */
	static TAVO_PLAIN_WORD I load_u8(const std::uint8_t *p)
	{
		return each<I>([&](int i)
		                   TAVO_PLAIN_WORD_LAMBDA { return p[i]; });
	}
	static TAVO_PLAIN_WORD I iadd(const I &a, const I &b)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return s(u(a.v[i]) + u(b.v[i]));
		});
	}
	static TAVO_PLAIN_WORD I isub(const I &a, const I &b)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return s(u(a.v[i]) - u(b.v[i]));
		});
	}
	static TAVO_PLAIN_WORD I iand(const I &a, const I &b)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return a.v[i] & b.v[i];
		});
	}
	/* The low 32 bits of a and of b, multiplied into 64. */
	static TAVO_PLAIN_WORD I mul_low32(const I &a, const I &b)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return s((u(a.v[i]) & 0xffffffffu) *
			         (u(b.v[i]) & 0xffffffffu));
		});
	}
	template <unsigned n> static TAVO_PLAIN_WORD I shl(const I &a)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return s(u(a.v[i]) << n);
		});
	}
	template <unsigned n> static TAVO_PLAIN_WORD I shr(const I &a)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return s(u(a.v[i]) >> n);
		});
	}
	template <unsigned n>
	static TAVO_PLAIN_WORD I maskz_shr(M m, const I &a)
	{
		return W::maskz_imov(m, W::template shr<n>(a));
	}
	static TAVO_PLAIN_WORD I imax(const I &a, const I &b)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return a.v[i] > b.v[i] ? a.v[i] : b.v[i];
		});
	}
	static TAVO_PLAIN_WORD I imin(const I &a, const I &b)
	{
		return each<I>([&](int i) TAVO_PLAIN_WORD_LAMBDA {
			return a.v[i] < b.v[i] ? a.v[i] : b.v[i];
		});
	}
	static TAVO_PLAIN_WORD I mask_imin(const I &src, M m, const I &a,
	                                   const I &b)
	{
		return W::iblend(m, src, W::imin(a, b));
	}
	static TAVO_PLAIN_WORD I maskz_imin(M m, const I &a, const I &b)
	{
		return W::iblend(m, W::izero(), W::imin(a, b));
	}
	static TAVO_PLAIN_WORD I mask_iadd(const I &src, M m, const I &a,
	                                   const I &b)
	{
		return W::iblend(m, src, W::iadd(a, b));
	}
	static TAVO_PLAIN_WORD I iblend(M m, const I &a, const I &b)
	{
		return choose(m, a, b);
	}
	static TAVO_PLAIN_WORD I mask_imov(const I &src, M m, const I &a)
	{
		return W::iblend(m, src, a);
	}
	static TAVO_PLAIN_WORD I maskz_imov(M m, const I &a)
	{
		return W::iblend(m, W::izero(), a);
	}
	static TAVO_PLAIN_WORD M igt(const I &a, const I &b)
	{
		return W::mask_igt(0xff, a, b);
	}
	static TAVO_PLAIN_WORD M ilt(const I &a, const I &b)
	{
		return W::mask_igt(0xff, b, a);
	}
	static TAVO_PLAIN_WORD M ieq(const I &a, const I &b)
	{
		return W::mask_ieq(0xff, a, b);
	}
	static TAVO_PLAIN_WORD M mask_igt(M m, const I &a, const I &b)
	{
		return W::where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] > b.v[i];
		    });
	}
	static TAVO_PLAIN_WORD M mask_ieq(M m, const I &a, const I &b)
	{
		return W::where(
		    m, [&](int i) __attribute__((always_inline)) {
			    return a.v[i] == b.v[i];
		    });
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held. */
	static TAVO_PLAIN_WORD M mask_of(unsigned b)
	{
		return static_cast<M>(b);
	}
	static TAVO_PLAIN_WORD M first(unsigned n)
	{
		return static_cast<M>((1u << n) - 1);
	}
	static TAVO_PLAIN_WORD unsigned mask_bits(M m)
	{
		return m;
	}
	static TAVO_PLAIN_WORD bool any(M m)
	{
		return m != 0;
	}

	/* The lanes a mask holds, in a few shifts and adds (no call). */
	static TAVO_PLAIN_WORD int popcount(M m)
	{
		unsigned c = m - (m >> 1 & 0x55u);
		c = (c & 0x33u) + (c >> 2 & 0x33u);
		return static_cast<int>((c + (c >> 4)) & 0x0fu);
	}
};

} // namespace tavo

#undef TAVO_PLAIN_WORD
#undef TAVO_PLAIN_LANES
#undef TAVO_PLAIN_WORD_LAMBDA
#undef TAVO_PLAIN_PRAGMA

#endif /* TAVO_WORDS_PLAIN_H */
