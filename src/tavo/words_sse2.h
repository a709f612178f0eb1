// SPDX-License-Identifier: MIT
/*
 * The SSE2 words: the operations the lanes' algorithm (lanes.h and the
 * files beside it) is written in, spelled in SSE2 alone on eight 64-bit
 * lanes held as four 128-bit vectors (lanes 2k and 2k + 1 in q[k]), with a
 * mask of all-ones or all-zeros lanes in four more.  Each word means what
 * the word of the same name means in words_emulated.h:
 *   - a floating-point word is the scalar IEEE operation in every lane, in
 *     the caller's rounding mode; SSE2 has no multiply-add, so the division
 *     by 3 is the divide itself, d / 3.0, the operation of cbrt_pass;
 *   - a masked word computes every lane and chooses (and, andnot, or: no
 *     blendv before SSE4.1), so the lanes outside the mask compute too: the
 *     algorithm gives them values whose operations raise nothing (lanes.h),
 *     except where a word says it replaces their operands first (mask_mul);
 *   - SSE2 has no masked load or store: a full mask loads and stores whole
 *     vectors, any other lane by lane (a half's two lanes by movsd or
 *     movhpd), so that nothing outside the mask is read or written;
 *   - the comparisons are quiet, as those of words_emulated.h: invalid only
 *     for a signalling NaN.  SSE2's cmpltpd and cmplepd (and cmpgtpd and
 *     cmpgepd, the same with the operands swapped) are the signalling
 *     predicates, invalid for any NaN, as comisd is (GCC's `>=`, `<` ...);
 *     clang compiles the same comparisons to the quiet ucomisd, and the
 *     scalar functions, which make no invalid operation on a quiet NaN
 *     but compare it, then raise nothing.  So an order is taken on
 *     operands whose NaN lanes are first cleared to +0 by a quiet cmpordpd
 *     and then answered false: no NaN reaches a signalling predicate.
 *     Equality (cmpeqpd) is quiet already, as ucomisd is for `==`;
 *   - the 64-bit integer comparisons are made of 32-bit ones (SSE2 has no
 *     pcmpgtq or pcmpeqq), exact for every operand; the lanes' bits are
 *     counted by shifts and adds (no popcnt, and no call into libgcc).
 *
 * TAVO_SSE2 is defined where the compiler can target SSE2: x86-64, where
 * every processor has it, and i686.  A file includes one set of words.
 */
#ifndef TAVO_WORDS_SSE2_H
#define TAVO_WORDS_SSE2_H

#include "iteration.h"

#include <climits>
#include <cstddef>
#include <cstdint>

#if (defined(__x86_64__) || defined(__i386__)) &&                              \
    (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>

#ifdef TAVO_LANES
#error "one set of words per file"
#endif

#define TAVO_SSE2 __attribute__((target("sse2")))
/* The lanes' functions are compiled for SSE2; the words and the pass loops
 * are inlined where they run, so that their vectors stay in registers. */
#define TAVO_LANES TAVO_SSE2
#define TAVO_LANES_INLINE inline __attribute__((target("sse2"), always_inline))
/* The loops over the vectors of a group are unrolled, n at a time, so that
 * each vector has registers of its own. */
#define TAVO_LANES_PRAGMA(text) _Pragma(#text)
#define TAVO_LANES_UNROLL(n) TAVO_LANES_PRAGMA(GCC unroll n)

#include "words_quarters.h"
/* The body of a word's lambda, inlined with the word. */
#define TAVO_SSE2_LANE __attribute__((target("sse2"), always_inline))

namespace tavo
{

struct Sse2Words : Quarter_words<Sse2Words> {
	struct D {
		__m128d q[4]; /* eight doubles, two a vector */
	};
	struct I {
		__m128i q[4]; /* eight 64-bit integers */
	};
	/* A lane all ones (held) or all zeros. */
	struct M {
		__m128d q[4];

		friend TAVO_LANES_INLINE M operator&(M a, M b)
		{
			return each_m([&](int k) TAVO_SSE2_LANE {
				return _mm_and_pd(a.q[k], b.q[k]);
			});
		}
		friend TAVO_LANES_INLINE M operator|(M a, M b)
		{
			return each_m([&](int k) TAVO_SSE2_LANE {
				return _mm_or_pd(a.q[k], b.q[k]);
			});
		}
		friend TAVO_LANES_INLINE M operator^(M a, M b)
		{
			return each_m([&](int k) TAVO_SSE2_LANE {
				return _mm_xor_pd(a.q[k], b.q[k]);
			});
		}
		friend TAVO_LANES_INLINE M operator~(M a)
		{
			const __m128d ones =
			    _mm_castsi128_pd(_mm_set1_epi32(-1));
			return each_m([&](int k) TAVO_SSE2_LANE {
				return _mm_xor_pd(a.q[k], ones);
			});
		}
	};
	static constexpr int lanes = 8;
	/* Every x86-64 processor has SSE2; on i686 the processor is asked.
	 * Its division by 3 is the divide (SSE2 has no multiply-add), so it
	 * defines no thirds_from. */
	static bool runs_here()
	{
#if defined(__x86_64__)
		return true;
#else
		return __builtin_cpu_supports("sse2");
#endif
	}
	/* Vectors side by side: in the full passes 2, eight 128-bit vectors,
	 * whose chains of two divides cover a pass's latency with the divider
	 * starting one every few cycles, in the sixteen registers of x86-64
	 * (with the constants, some spilled); in the blind passes 2 as well,
	 * for their one divide a pass. */
	static constexpr std::size_t vectors = 2, blind_vectors = 2;
	/* The middle range's classes from the table of least passes
	 * (lanes_cube.h): the passes it saves cost more than its reads (1.06
	 * to 1.13 times as fast on [1e-6, 1e6]). */
	static constexpr bool table_classes = true;

	/* A mask's four vectors, one lambda call each, as deach and ieach
	 * make a word's (k is a constant once inlined, so the vectors stay in
	 * registers). */
	template <class F> static TAVO_LANES_INLINE M each_m(F f)
	{
		return {{f(0), f(1), f(2), f(3)}};
	}

	static TAVO_LANES_INLINE __m128i mi(__m128d m)
	{
		return _mm_castpd_si128(m);
	}
	static TAVO_LANES_INLINE __m128d md(__m128i m)
	{
		return _mm_castsi128_pd(m);
	}
	/* or(and(m, b), andnot(m, a)): b in the lanes of m, a elsewhere, on
	 * the bits. */
	static TAVO_LANES_INLINE __m128d choose(__m128d m, __m128d a, __m128d b)
	{
		return _mm_or_pd(_mm_and_pd(m, b), _mm_andnot_pd(m, a));
	}

	/* Loads and stores; a masked load reads only the lanes of its mask
	 * (the others 0, or src's), a masked store writes only those. */
	/* a block of arguments, or a packed list's roots */
	static TAVO_LANES_INLINE D loadu(const double *p)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_loadu_pd(p + 2 * k);
		});
	}
	/* The lanes of `two` (bit 0 the low lane) of a half from p, 0 in the
	 * others, which are not read. */
	static TAVO_LANES_INLINE __m128d load_half(unsigned two,
	                                           const double *p)
	{
		switch (two) {
		case 3:
			return _mm_loadu_pd(p);
		case 1:
			return _mm_load_sd(p);
		case 2:
			return _mm_loadh_pd(_mm_setzero_pd(), p + 1);
		default:
			return _mm_setzero_pd();
		}
	}
	/* the arguments of the lanes held, 0 in the others (not read) */
	static TAVO_LANES_INLINE D maskz_loadu(M m, const double *p)
	{
		const unsigned b = mask_bits(m);
		if (b == 0xff)
			return loadu(p);
		return deach([&](int k) TAVO_SSE2_LANE {
			return load_half(b >> 2 * k & 3, p + 2 * k);
		});
	}
	/* the arguments of the lanes held, src (x = 1) in the others, by the
	 * halves above (not Quarter_words' lane by lane) */
	static TAVO_LANES_INLINE D mask_loadu(D src, M m, const double *p)
	{
		return blend(m, src, maskz_loadu(m, p));
	}
	/* the roots of a block, or arguments packed into a list */
	static TAVO_LANES_INLINE void storeu(double *p, D v)
	{
		for (int k = 0; k < 4; ++k)
			_mm_storeu_pd(p + 2 * k, v.q[k]);
	}
	/* The lanes of `two` of a half to p, nothing written for the others. */
	static TAVO_LANES_INLINE void store_half(double *p, unsigned two,
	                                         __m128d v)
	{
		switch (two) {
		case 3:
			_mm_storeu_pd(p, v);
			break;
		case 1:
			_mm_store_sd(p, v);
			break;
		case 2:
			_mm_storeh_pd(p + 1, v);
			break;
		default:
			break;
		}
	}
	/* the roots of the lanes held, nothing written for the others */
	static TAVO_LANES_INLINE void mask_storeu(double *p, M m, D v)
	{
		const unsigned b = mask_bits(m);
		if (b == 0xff) {
			storeu(p, v);
			return;
		}
		for (int k = 0; k < 4; ++k)
			store_half(p + 2 * k, b >> 2 * k & 3, v.q[k]);
	}

	/* Arithmetic: one IEEE operation a lane, in the caller's mode
	 * (MXCSR's, which the scalar code runs in too). */
	/* a constant in every lane */
	static TAVO_LANES_INLINE D set(double v)
	{
		const __m128d c = _mm_set1_pd(v);
		return {{c, c, c, c}};
	}
	/* g - x/(g*g), g - a/g, and an unmasked pass's g - delta */
	static TAVO_LANES_INLINE D sub(D a, D b)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_sub_pd(a.q[k], b.q[k]);
		});
	}
	/* g*g, x times the first guess's factor, g*2^-52, (g - a/g)*0.5 */
	static TAVO_LANES_INLINE D mul(D a, D b)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_mul_pd(a.q[k], b.q[k]);
		});
	}
	/* x/(g*g) or a/g, the quotient of a pass */
	static TAVO_LANES_INLINE D div(D a, D b)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_div_pd(a.q[k], b.q[k]);
		});
	}
	/* |a| by clearing the sign bit, as __builtin_fabs. */
	/* |a| and the stop test's |delta| */
	static TAVO_LANES_INLINE D abs(D a)
	{
		const __m128d sign = _mm_set1_pd(-0.0);
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_andnot_pd(sign, a.q[k]);
		});
	}
	/* a - b in the lanes of m, a elsewhere, for a nonzero a: a - (b & m),
	 * since a - (+0) is a, exactly and with no flag, in every mode. */
	/* g - delta of a pass, in the lanes still going (g > 0) */
	static TAVO_LANES_INLINE D sub_where(M m, D a, D b)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_sub_pd(a.q[k], _mm_and_pd(b.q[k], m.q[k]));
		});
	}
	/* d / 3: the divide of cbrt_pass itself, divpd in the caller's mode. */
	static TAVO_LANES_INLINE D third(D d)
	{
		const __m128d three = _mm_set1_pd(3.0);
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_div_pd(d.q[k], three);
		});
	}
	/* A blind pass's positive d / 3: the same divide, whatever the
	 * direction. */
	static TAVO_LANES_INLINE D third_positive(D d, bool)
	{
		return third(d);
	}
	/* The divide in every mode: no division of its own for one. */
	static constexpr bool has_third_nearest = false;

	/* Choices, bit for bit, no arithmetic: the lanes of m from b (else
	 * a); from a (else src); from a (else 0). */
	/* the first guess's factor, and 1 in the lanes that hold no element */
	static TAVO_LANES_INLINE D blend(M m, D a, D b)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return choose(m.q[k], a.q[k], b.q[k]);
		});
	}
	/* +0 for zeros and negatives, the argument back for the others */
	static TAVO_LANES_INLINE D maskz_mov(M m, D a)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_and_pd(m.q[k], a.q[k]);
		});
	}
	/* The lanes of m packed to p[0], p[1], ... (up to 8 doubles written,
	 * those past the lanes of m unspecified); and back: p[0], p[1], ...
	 * stored to the lanes of m, nothing written to the others (up to 8
	 * doubles read from `packed`).  A half at a time: its held lanes
	 * first (the high one moved down where the low one is not held),
	 * stored whole where the next half's lanes then go. */
	/* the positive normal arguments of a vector, packed into a list */
	static TAVO_LANES_INLINE void compress_storeu(double *p, M m, D a)
	{
		const unsigned b = mask_bits(m);
		double *at = p;
		for (int k = 0; k < 4; ++k) {
			__m128d low = _mm_unpacklo_pd(m.q[k], m.q[k]);
			_mm_storeu_pd(
			    at, choose(low, _mm_unpackhi_pd(a.q[k], a.q[k]),
			               a.q[k]));
			at += (b >> 2 * k & 1) + (b >> (2 * k + 1) & 1);
		}
	}
	/* their roots, back to the lanes they came from */
	static TAVO_LANES_INLINE void expand_storeu(double *p, M m,
	                                            const double *packed)
	{
		const unsigned b = mask_bits(m);
		if (b == 0xff) {
			storeu(p, loadu(packed));
			return;
		}
		for (int k = 0; k < 4; ++k) {
			const unsigned two = b >> 2 * k & 3;
			switch (two) {
			case 3:
				_mm_storeu_pd(p + 2 * k, _mm_loadu_pd(packed));
				packed += 2;
				break;
			case 1:
				p[2 * k] = *packed++;
				break;
			case 2:
				p[2 * k + 1] = *packed++;
				break;
			default:
				break;
			}
		}
	}
	/* g with the sign bit of v set in it: g | (v & sign), on the bits. */
	/* the root takes the argument's sign, as the negation gives it */
	static TAVO_LANES_INLINE D or_sign(D g, D v)
	{
		const __m128d sign = _mm_set1_pd(-0.0);
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_or_pd(g.q[k], _mm_and_pd(v.q[k], sign));
		});
	}

	/* Quiet comparisons, a lane all ones where true (false for a NaN);
	 * the masked ones false outside m.  a < b (strict) or a <= b: the
	 * lanes where either is a NaN cleared to +0 in both by the quiet
	 * cmpordpd (invalid only for a signalling NaN), so that the
	 * signalling cmpltpd or cmplepd meets no NaN, and their answer
	 * cleared to false. */
	template <bool strict>
	static TAVO_LANES_INLINE __m128d ordered_below(__m128d a, __m128d b)
	{
		const __m128d ordered = _mm_cmpord_pd(a, b);
		a = _mm_and_pd(a, ordered);
		b = _mm_and_pd(b, ordered);
		return _mm_and_pd(ordered, strict ? _mm_cmplt_pd(a, b)
		                                  : _mm_cmple_pd(a, b));
	}
	template <bool strict> static TAVO_LANES_INLINE M below_lanes(D a, D b)
	{
		return each_m([&](int k) TAVO_SSE2_LANE {
			return ordered_below<strict>(a.q[k], b.q[k]);
		});
	}
	/* x >= bound: the range tests */
	static TAVO_LANES_INLINE M ge(D a, D b)
	{
		return below_lanes<false>(b, a);
	}
	/* x > 1.0, the first guess's choice */
	static TAVO_LANES_INLINE M gt(D a, D b)
	{
		return below_lanes<true>(b, a);
	}
	/* x <= bound: the range tests */
	static TAVO_LANES_INLINE M le(D a, D b)
	{
		return below_lanes<false>(a, b);
	}
	/* x < bound: the range tests */
	static TAVO_LANES_INLINE M lt(D a, D b)
	{
		return below_lanes<true>(a, b);
	}
	/* g*g == 0 (cbrt_is_tiny), g - q == g (no far pass left): cmpeqpd,
	 * the quiet equality, as ucomisd is for the scalar `==` */
	static TAVO_LANES_INLINE M mask_eq(M m, D a, D b)
	{
		return m & each_m([&](int k) TAVO_SSE2_LANE {
			       return _mm_cmpeq_pd(a.q[k], b.q[k]);
		       });
	}

	/* The bits of a double and back. */
	/* the bit pattern of a double (bits) */
	static TAVO_LANES_INLINE I as_int(D a)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_castpd_si128(a.q[k]);
		});
	}
	/* the double of a bit pattern (from_bits) */
	static TAVO_LANES_INLINE D as_double(I a)
	{
		return deach([&](int k) TAVO_SSE2_LANE {
			return _mm_castsi128_pd(a.q[k]);
		});
	}

	/* 64-bit integers, modulo 2^64, compared signed. */
	/* an integer constant in every lane */
	static TAVO_LANES_INLINE I iset(std::int64_t v)
	{
		const __m128i c = _mm_set1_epi64x(v);
		return {{c, c, c, c}};
	}
	/* eight counts or offsets from an aligned buffer */
	static TAVO_LANES_INLINE I iload(const std::int64_t *p)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_load_si128(
			    reinterpret_cast<const __m128i *>(p + 2 * k));
		});
	}
	/* eight counts of the plan to an aligned buffer */
	static TAVO_LANES_INLINE void istore(std::int64_t *p, I v)
	{
		for (int k = 0; k < 4; ++k)
			_mm_store_si128(reinterpret_cast<__m128i *>(p + 2 * k),
			                v.q[k]);
	}
	/* Sixteen-bit integers to 64 bits, by unpacking with zero (no
	 * pmovzx before SSE4.1). */
	static TAVO_LANES_INLINE I widen_u16(__m128i w)
	{
		const __m128i z = _mm_setzero_si128();
		const __m128i lo = _mm_unpacklo_epi16(w, z),
		              hi = _mm_unpackhi_epi16(w, z);
		return {{_mm_unpacklo_epi32(lo, z), _mm_unpackhi_epi32(lo, z),
		         _mm_unpacklo_epi32(hi, z), _mm_unpackhi_epi32(hi, z)}};
	}
	/* Eight bytes, each widened to its lane (8 bytes read). */
	/* the steps below of eight lanes of a blind group */
	static TAVO_LANES_INLINE I load_u8(const std::uint8_t *p)
	{
		const __m128i b =
		    _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
		return widen_u16(_mm_unpacklo_epi8(b, _mm_setzero_si128()));
	}
	/* sums of the fixed-point logarithms and exponents (paddq) */
	static TAVO_LANES_INLINE I iadd(I a, I b)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_add_epi64(a.q[k], b.q[k]);
		});
	}
	/* their differences; g - 1 on the bits (below) */
	static TAVO_LANES_INLINE I isub(I a, I b)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_sub_epi64(a.q[k], b.q[k]);
		});
	}
	/* a field of the bits */
	static TAVO_LANES_INLINE I iand(I a, I b)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_and_si128(a.q[k], b.q[k]);
		});
	}
	/* The low 32 bits of a and of b, multiplied into 64 (pmuludq). */
	/* v * M of the division by a small constant */
	static TAVO_LANES_INLINE I mul_low32(I a, I b)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_mul_epu32(a.q[k], b.q[k]);
		});
	}
	/* a field to its place in the bits */
	template <unsigned n> static TAVO_LANES_INLINE I shl(I a)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_slli_epi64(a.q[k], n);
		});
	}
	/* the exponent field, the fixed-point logarithm, a quotient's shift */
	template <unsigned n> static TAVO_LANES_INLINE I shr(I a)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_srli_epi64(a.q[k], n);
		});
	}
	/* the steps to the power of two, 0 from it */
	static TAVO_LANES_INLINE I maskz_imov(M m, I a)
	{
		return ieach([&](int k) TAVO_SSE2_LANE {
			return _mm_and_si128(mi(m.q[k]), a.q[k]);
		});
	}
	/* Signed a > b on 64 bits from 32-bit compares, exact for every
	 * operand (no pcmpgtq before SSE4.2): the high words compared signed,
	 * the low words unsigned (signed, with their top bits flipped), and
	 * a > b where the high words are greater, or equal with the low
	 * greater; the answer of the high word then fills the lane. */
	static TAVO_LANES_INLINE __m128i greater64(__m128i a, __m128i b)
	{
		const __m128i flip = _mm_set_epi32(0, INT_MIN, 0, INT_MIN);
		const __m128i greater = _mm_cmpgt_epi32(_mm_xor_si128(a, flip),
		                                        _mm_xor_si128(b, flip));
		const __m128i equal = _mm_cmpeq_epi32(a, b);
		const __m128i high = _mm_or_si128(
		    greater, _mm_and_si128(equal, _mm_slli_epi64(greater, 32)));
		return _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 1, 1));
	}
	/* a == b on 64 bits: both 32-bit halves equal (no pcmpeqq before
	 * SSE4.1), the halves' answers swapped and joined. */
	static TAVO_LANES_INLINE __m128i equal64(__m128i a, __m128i b)
	{
		const __m128i equal = _mm_cmpeq_epi32(a, b);
		return _mm_and_si128(
		    equal, _mm_shuffle_epi32(equal, _MM_SHUFFLE(2, 3, 0, 1)));
	}
	/* counts compared: a pass still to make */
	static TAVO_LANES_INLINE M igt(I a, I b)
	{
		return each_m([&](int k) TAVO_SSE2_LANE {
			return md(greater64(a.q[k], b.q[k]));
		});
	}
	/* a zero fraction: a power of two */
	static TAVO_LANES_INLINE M ieq(I a, I b)
	{
		return each_m([&](int k) TAVO_SSE2_LANE {
			return md(equal64(a.q[k], b.q[k]));
		});
	}

	/* A mask and its bits: the lanes of the low eight bits of b; the
	 * lowest n lanes (n <= 8); the bits of m; whether any lane is held.
	 * The lanes' constants are in both 32-bit halves of a lane, so that a
	 * 32-bit compare fills it. */
	/* the lanes of the elements asked, of a job's flags, of all */
	static TAVO_LANES_INLINE M mask_of(unsigned b)
	{
		const __m128i v = _mm_set1_epi32(static_cast<int>(b));
		return each_m([&](int k) TAVO_SSE2_LANE {
			const int low = 1 << 2 * k, high = 2 << 2 * k;
			const __m128i bit = _mm_set_epi32(high, high, low, low);
			return md(_mm_cmpeq_epi32(_mm_and_si128(v, bit), bit));
		});
	}
	/* the lanes that hold one of a count of elements */
	static TAVO_LANES_INLINE M first(unsigned n)
	{
		const __m128i v = _mm_set1_epi32(static_cast<int>(n));
		return each_m([&](int k) TAVO_SSE2_LANE {
			const int low = 2 * k, high = 2 * k + 1;
			return md(_mm_cmpgt_epi32(
			    v, _mm_set_epi32(high, high, low, low)));
		});
	}
	/* the lanes left to the array code, and the jobs' flags */
	static TAVO_LANES_INLINE unsigned mask_bits(M m)
	{
		return static_cast<unsigned>(_mm_movemask_pd(m.q[0]) |
		                             _mm_movemask_pd(m.q[1]) << 2 |
		                             _mm_movemask_pd(m.q[2]) << 4 |
		                             _mm_movemask_pd(m.q[3]) << 6);
	}
	/* a lane still going, to take, to jump */
	static TAVO_LANES_INLINE bool any(M m)
	{
		return _mm_movemask_pd(_mm_or_pd(_mm_or_pd(m.q[0], m.q[1]),
		                                 _mm_or_pd(m.q[2], m.q[3]))) !=
		       0;
	}

	/* The lanes a mask holds, in a few shifts and adds (no popcnt). */
	static TAVO_LANES_INLINE int popcount(M m)
	{
		unsigned c = mask_bits(m);
		c = c - (c >> 1 & 0x55u);
		c = (c & 0x33u) + (c >> 2 & 0x33u);
		return static_cast<int>((c + (c >> 4)) & 0x0fu);
	}
};

/* The words by their kernel's name, for the kernel file the build makes
 * (kernel.cpp.in). */
using sse2_words = Sse2Words;

} // namespace tavo

#endif /* x86 */

#endif /* TAVO_WORDS_SSE2_H */
