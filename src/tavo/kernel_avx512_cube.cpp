// SPDX-License-Identifier: MIT
/*
 * The AVX-512 kernel's cube roots straight from the arguments: blocks near
 * 1 (cube_near_one), the magnitudes of [2^-20, 2^35) sorted by the full
 * passes they have left (cube_mid), and the far jobs' first pass, stop
 * test and plan (cube_far), each in lanes with the operations the array
 * code makes in scalar code for them.
 */

#include "kernel_avx512.h"

#include "plan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#ifdef TAVO_AVX512

namespace tavo::avx512
{
namespace
{

/*
 * `rounds` cube-root passes in every lane with no stop test and no mask,
 * as lockstep_passes makes them.  They are the lanes' own passes if every
 * stop test of the lanes `in` asked for another, and then true; false when
 * some lane's ended among them (or met a NaN), and the caller starts the
 * group over.  A lane not in `in` holds g = x = 1, whose passes are exact.
 * The loop carries no mask from pass to pass, so that the divides follow
 * each other as fast as the divider takes them.
 */
TAVO_AVX512_INLINE bool sure_passes(__m512d *g, const __m512d *x,
                                    const __mmask8 *in, int rounds)
{
	unsigned ended = 0;
	for (int r = 0; r < rounds; ++r) {
		trace_round(in);
#pragma GCC unroll 8
		for (std::size_t k = 0; k < vectors; ++k) {
			__m512d delta = pass_delta<true>(g[k], x[k]);
			__m512d next = _mm512_sub_pd(g[k], delta);
			ended |=
			    in[k] & ~another_pass_lanes(in[k], delta, next);
			g[k] = next;
		}
	}
	return ended == 0;
}

/* The sort's classes: full passes left, one a class, the last one open. */
constexpr int mid_classes = 32;

/* v / d for 0 <= v < 2^20 and d = 150, 225 or 450, as (v * M) >> 39 with
 * M = ceil(2^39 / d) < 2^32: exact while v (M d - 2^39) < 2^39, and
 * M d - 2^39 is 112, 37 and 262. */
template <int d> TAVO_AVX512_INLINE __m512i divide_small(__m512i v)
{
	static_assert(d == 150 || d == 225 || d == 450);
	constexpr long long m = ((1ll << 39) + d - 1) / d;
	static_assert(m < (1ll << 32) && (m * d - (1ll << 39)) < (1ll << 19));
	return _mm512_srli_epi64(_mm512_mul_epu32(v, _mm512_set1_epi64(m)), 39);
}

/* 128 log2(g^3 / x) from the fixed-point logarithms, as cube_over_x
 * (plan.h), lane by lane. */
TAVO_AVX512_INLINE __m512i cube_over_x(__m512i lg, __m512i lx)
{
	using namespace plan;
	return _mm512_sub_epi64(
	    _mm512_sub_epi64(_mm512_add_epi64(lg, _mm512_add_epi64(lg, lg)),
	                     lx),
	    _mm512_set1_epi64(2 * 1023 * fixed));
}

/* log2_fixed (plan.h) of eight positive normal numbers. */
TAVO_AVX512_INLINE __m512i log2_fixed(__m512d v)
{
	return _mm512_srli_epi64(_mm512_castpd_si512(v), 45);
}

/* The work full_pairs_left (plan.h) counts from r = cube_over_x: r itself,
 * or, from an estimate below the root, what the first pass throws it to;
 * chosen with no branch, lane by lane. */
TAVO_AVX512_INLINE __m512i work_left(__m512i r)
{
	using namespace plan;
	__m512i from_below =
	    _mm512_max_epi64(_mm512_sub_epi64(_mm512_set1_epi64(-log2_27),
	                                      _mm512_add_epi64(r, r)),
	                     _mm512_setzero_si512());
	return _mm512_mask_mov_epi64(
	    r, _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512()), from_below);
}

/*
 * The full passes left of eight lanes of positive normal x and first guess
 * g, as full_pairs_left estimates them but counted in single passes, and
 * clamped to the last class.
 */
TAVO_AVX512_INLINE __m512i full_class(__m512d g, __m512d x)
{
	return _mm512_min_epi64(divide_small<plan::cube_drop>(work_left(
	                            cube_over_x(log2_fixed(g), log2_fixed(x)))),
	                        _mm512_set1_epi64(mid_classes - 1));
}

/* The lanes of magnitudes in [mid_low, mid_high). */
TAVO_AVX512_INLINE __mmask8 in_middle(__m512d x)
{
	return _mm512_cmp_pd_mask(x, _mm512_set1_pd(mid_low), _CMP_GE_OQ) &
	       _mm512_cmp_pd_mask(x, _mm512_set1_pd(mid_high), _CMP_LT_OQ);
}

/*
 * The start of a group's full passes: the passes that every lane of it
 * surely makes, untested (sure_passes), from its least class c: a class
 * c >= 1 makes c + 6 full passes at least, class 0 three (measured on
 * 3 * 10^6 arguments of [2^-20, 2^35), each class within c + 6 and c + 8).
 * Should a stop test end among them after all, the group starts over from
 * its first guesses with every pass tested.
 */
TAVO_AVX512_INLINE void sure_start(__m512d *g, const __m512d *x,
                                   const __mmask8 *in, long least_class)
{
	int sure = least_class == 0 ? 2 : static_cast<int>(least_class) + 5;
#ifdef TAVO_TRACED
	sure += trace::extra_sure_passes();
#endif
	if (!sure_passes(g, x, in, sure)) {
		TAVO_TRACE(redo, 0, 0.0);
		first_guesses(x, in, 0.125, 8.0, g);
	}
}

} // namespace

TAVO_AVX512 bool cube_near_one(const double *a, double *root)
{
	__m512d v[vectors], x[vectors], g[vectors];
	__mmask8 going[vectors];
	unsigned near = 0xff;
	for (std::size_t k = 0; k < vectors; ++k) {
		v[k] = _mm512_loadu_pd(a + 8 * k);
		x[k] = _mm512_abs_pd(v[k]);
		near &= _mm512_cmp_pd_mask(x[k], _mm512_set1_pd(near_one_low),
		                           _CMP_GE_OQ) &
		        _mm512_cmp_pd_mask(x[k], _mm512_set1_pd(near_one_high),
		                           _CMP_LE_OQ);
	}
	if (near != 0xff)
		return false;
	for (std::size_t k = 0; k < vectors; ++k) {
		g[k] = first_guess(x[k], 0.125, 8.0);
		going[k] = 0xff;
	}
	lockstep_passes<true>(g, x, going, false);
	/* The root takes the argument's sign, as the negation gives it. */
	const __m512i sign = _mm512_set1_epi64(INT64_MIN);
	for (std::size_t k = 0; k < vectors; ++k)
		_mm512_storeu_pd(
		    root + 8 * k,
		    _mm512_castsi512_pd(_mm512_ternarylogic_epi64(
		        _mm512_castpd_si512(g[k]), _mm512_castpd_si512(v[k]),
		        sign, 0xf8))); /* g | (v & sign) */
	return true;
}

/*
 * The cube roots of the arguments of magnitude in [2^-20, 2^35), in three
 * steps, after the whole blocks near 1, which go straight through.  First
 * the class of each argument taken, the full passes it has left, computed
 * in lanes.  Then a counting sort of their magnitudes and places by class,
 * its counters kept four times over (element i counts in copy i % 4) so
 * that a run of equal classes makes no chain of increments in memory.  Then
 * full passes from the first guess on the sorted lists, `wide` lanes at a time:
 * lanes of one class stop at about the same pass.  Nothing is computed that
 * raises a flag the scalar calls would not: the comparisons are quiet, first
 * guesses are taken of such magnitudes only (exact and normal), and the lanes
 * past the list hold g = x = 1.
 */
TAVO_AVX512 void cube_mid(std::size_t n, const double *a, double *root,
                          std::uint64_t *rest, MidLists lists)
{
	constexpr int copies = 4;
	static_assert(wide == 64, "a word of `rest` a block");
	/* The elements taken, a bit each, a word a block (n <= 512). */
	std::uint64_t taken[512 / wide];
	clear(taken);
	for (std::size_t b = 0; b < n; b += wide) {
		if (n - b >= wide && cube_near_one(a + b, root + b)) {
			TAVO_TRACE(near_one, 0, 0.0);
			rest[b / wide] = 0;
			continue;
		}
		std::uint64_t others = 0;
		for (std::size_t v = b; v < std::min(n, b + wide); v += 8) {
			const __mmask8 present = lanes_held(n - v, 0);
			__m512d x = _mm512_abs_pd(
			    _mm512_maskz_loadu_pd(present, a + v));
			__mmask8 take = present & in_middle(x);
			others |=
			    static_cast<std::uint64_t>(present & ~take & 0xff)
			    << (v - b);
			taken[b / wide] |= static_cast<std::uint64_t>(take)
			                   << (v - b);
			if (!take)
				continue;
			x = _mm512_mask_blend_pd(take, _mm512_set1_pd(1.0), x);
			_mm512_mask_cvtepi64_storeu_epi8(
			    lists.of + v, take,
			    full_class(first_guess(x, 0.125, 8.0), x));
		}
		rest[b / wide] = others;
	}

	/* The elements taken, in turn: a whole block by a plain loop. */
	auto each = [&](auto &&f) __attribute__((always_inline))
	{
		for (std::size_t w = 0; w < 512 / wide; ++w) {
			if (taken[w] == ~std::uint64_t{0}) {
				for (std::size_t i = wide * w;
				     i < wide * w + wide; ++i)
					f(i);
				continue;
			}
			for (std::uint64_t t = taken[w]; t != 0; t &= t - 1)
				f(wide * w +
				  static_cast<std::size_t>(__builtin_ctzll(t)));
		}
	};
	/* start[c * copies + i % copies]: class c, copy i % 4 */
	std::uint16_t start[mid_classes * copies];
	clear(start);
	each(
	    [&](std::size_t i) { ++start[lists.of[i] * copies + i % copies]; });
	const std::size_t m = starts_from_counts(start, mid_classes * copies);
	/* Where each class begins in the sorted list. */
	std::uint16_t class_start[mid_classes];
	for (int c = 0; c < mid_classes; ++c)
		class_start[c] = start[c * copies];
	/* Each placed by its class. */
	each([&](std::size_t i) {
		std::uint16_t p = start[lists.of[i] * copies + i % copies]++;
		double ai = a[i];
		lists.x[p] = __builtin_fabs(ai);
		lists.at[p] =
		    static_cast<std::uint16_t>(i | (bits(ai) >> 63) << 15);
	});

	for (std::size_t first = 0; first < m; first += wide) {
		__m512d x[vectors], g[vectors];
		__mmask8 in[vectors], going[vectors];
		/* lanes_held and first_guesses written out: with them this
		 * loop measured 4 % slower on [1e-6, 1e6] (GCC 12). */
		for (std::size_t k = 0; k < vectors; ++k) {
			std::size_t l = first + 8 * k;
			std::size_t here =
			    m > l ? std::min<std::size_t>(8, m - l) : 0;
			in[k] = going[k] =
			    static_cast<__mmask8>((1u << here) - 1);
			x[k] = _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), in[k],
			                            lists.x + l);
			g[k] =
			    _mm512_mask_blend_pd(in[k], _mm512_set1_pd(1.0),
			                         first_guess(x[k], 0.125, 8.0));
		}
		/* The group's first lane has its least class. */
		int c = mid_classes - 1;
		while (class_start[c] > first)
			--c;
		sure_start(g, x, in, c);
		lockstep_passes<true>(g, x, going, false);
		/* The root takes the argument's sign, as the negation gives
		 * it. */
		for (std::size_t k = 0; k < vectors && in[k]; ++k) {
			__m512i at = _mm512_cvtepu16_epi64(
			    _mm_loadu_si128(reinterpret_cast<const __m128i *>(
			        lists.at + first + 8 * k)));
			__m512i sign =
			    _mm512_slli_epi64(_mm512_srli_epi64(at, 15), 63);
			_mm512_mask_i64scatter_pd(
			    root, in[k],
			    _mm512_and_si512(at, _mm512_set1_epi64(0x7fff)),
			    _mm512_castsi512_pd(_mm512_or_si512(
			        _mm512_castpd_si512(g[k]), sign)),
			    8);
		}
	}
}

/*
 * The far cube-root jobs of up to 64 elements, as arrays.cpp makes them in
 * `one` and plan_blind, eight lanes at a time: every operation of theirs,
 * in the same order and mode, on the lanes that compute it there, and
 * lanes that do not compute it hold 1 (exact).  The plan's integers are
 * the same fixed-point logarithms (plan.h) in 64-bit lanes.
 */
TAVO_AVX512 std::size_t cube_far(const double *a, std::size_t first,
                                 std::uint64_t *todo, Job *jobs,
                                 std::uint8_t *pairs, Direction &direction)
{
	using namespace plan;
	const __m512d one = _mm512_set1_pd(1.0);
	const __m512i zero = _mm512_setzero_si512();
	std::size_t m = 0;
	std::uint64_t left = 0;
	alignas(64) double bx[8], bg[8];
	alignas(64) std::int64_t bblind[8], bpairs[8];
	for (std::size_t v = 0; v < 64; v += 8) {
		const __mmask8 asked = static_cast<__mmask8>(*todo >> v);
		if (!asked)
			continue;
		__m512d av = _mm512_maskz_loadu_pd(asked, a + first + v);
		__m512d abs_a =
		    _mm512_mask_blend_pd(asked, one, _mm512_abs_pd(av));
		/* cbrt_is_tiny, then the scaling. */
		__m512d guess_if_small =
		    _mm512_mul_pd(abs_a, _mm512_set1_pd(8.0));
		__mmask8 tiny = _mm512_mask_cmp_pd_mask(
		    asked, _mm512_mul_pd(guess_if_small, guess_if_small),
		    _mm512_setzero_pd(), _CMP_EQ_OQ);
		__m512d x = _mm512_mask_mul_pd(abs_a, tiny, abs_a,
		                               _mm512_set1_pd(tiny_scale_up));
		/* Jobs here: positive normal, outside the middle range. */
		__mmask8 take = asked & positive_normal(x) &
		                static_cast<__mmask8>(~in_middle(x));
		left |= static_cast<std::uint64_t>(asked & ~take & 0xff) << v;
		if (!take)
			continue;
		x = _mm512_mask_blend_pd(take, one, x);
		__m512d g =
		    _mm512_mask_blend_pd(take, one, first_guess(x, 0.125, 8.0));
		/* The first pass, as cbrt_iterate makes it. */
		__m512d delta = pass_delta<true>(g, x);
		g = _mm512_sub_pd(g, delta);
		__mmask8 going = another_pass_lanes(take, delta, g);
		/* plan_blind: the passes surely far, less the checked one and
		 * the reserve. */
		__m512i lg = log2_fixed(g), lx = log2_fixed(x);
		__m512i cube = cube_over_x(lg, lx);
		__m512i room = _mm512_sub_epi64(
		    cube, _mm512_set1_epi64(1 + blind_threshold));
		__m512i blind =
		    divide_small<cube_drop>(_mm512_max_epi64(room, zero));
		__mmask8 plan =
		    _mm512_mask_cmpgt_epi64_mask(going, blind, zero);
		/* Is the next pass a far pass, and of which kind?  To nearest
		 * and upward the count says it is, with g - q = g (plan_blind
		 * says why); rounding down the pass's own quotient tells. */
		__mmask8 run = plan, below = 0;
		if (plan && direction.down()) {
			__m512d gp = _mm512_mask_blend_pd(plan, one, g);
			__m512d xp = _mm512_mask_blend_pd(plan, one, x);
			__m512d d = _mm512_sub_pd(
			    gp, _mm512_div_pd(xp, _mm512_mul_pd(gp, gp)));
			__mmask8 same =
			    _mm512_mask_cmp_pd_mask(plan, d, gp, _CMP_EQ_OQ);
			below = lanes_below(static_cast<__mmask8>(plan & ~same),
			                    d, gp);
			/* The run of zero quotients, from g^2 / x. */
			__m512i over = _mm512_sub_epi64(
			    _mm512_sub_epi64(_mm512_add_epi64(lg, lg), lx),
			    _mm512_set1_epi64(1023 * fixed + underflow_bound +
			                      zero_margin));
			__m512i zeros = divide_small<square_drop>(
			    _mm512_max_epi64(over, zero));
			__mmask8 none =
			    _mm512_mask_cmpeq_epi64_mask(same, zeros, zero);
			/* Those make the few such passes first: left to the
			 * array code. */
			left |= static_cast<std::uint64_t>(none) << v;
			take = static_cast<__mmask8>(take & ~none);
			blind =
			    _mm512_mask_min_epi64(blind, same, blind, zeros);
			run = static_cast<__mmask8>((same & ~none) | below);
		}
#ifdef TAVO_TRACED
		blind = _mm512_mask_add_epi64(
		    blind, run, blind,
		    _mm512_set1_epi64(trace::extra_blind_passes()));
#endif
		blind = _mm512_maskz_min_epi64(run, blind,
		                               _mm512_set1_epi64(max_blind));
		_mm512_store_pd(bx, x);
		_mm512_store_pd(bg, g);
		_mm512_store_si512(bblind, blind);
		/* full_pairs_left, for the jobs with no run. */
		_mm512_store_si512(
		    bpairs, divide_small<2 * cube_drop>(work_left(cube)));
		const unsigned negative =
		    _mm512_cmplt_epi64_mask(_mm512_castpd_si512(av), zero);
		for (unsigned t = take; t != 0; t &= t - 1) {
			const unsigned l =
			    static_cast<unsigned>(__builtin_ctz(t));
			pairs[m] = static_cast<std::uint8_t>(
			    std::min<std::int64_t>(bpairs[l], 255));
			jobs[m++] = {
			    .x = bx[l],
			    .g = bg[l],
			    .blind = static_cast<std::int16_t>(bblind[l]),
			    .index = static_cast<std::uint16_t>(first + v + l),
			    .done = !(going >> l & 1),
			    .lands_below = (below >> l & 1) != 0,
			    .scaled = (tiny >> l & 1) != 0,
			    .negative = (negative >> l & 1) != 0};
		}
	}
	*todo = left;
	return m;
}

} // namespace tavo::avx512

#endif
