// SPDX-License-Identifier: MIT
/*
 * The AVX-512 kernel: the passes of iteration.h in 512-bit vectors, eight
 * lanes to a vector, with mask registers for the lanes still going.  Every
 * lane makes the scalar operations in the same order and the caller's
 * rounding mode, except the division by 3, which runs in two operations by
 * (C) of third.h: one multiply with its own rounding, to nearest and with
 * exceptions suppressed (the instruction's embedded rounding, which neither
 * reads nor writes the environment), and one multiply-add in the caller's
 * mode.  Needs AVX-512 F (all it uses), with the operating system saving
 * the 512-bit state; elsewhere the kernel says it does not run.
 *
 * Beyond the passes, it takes over what the array code does in scalar
 * code elsewhere, where lanes pay:
 *   cube roots of magnitudes in [2^-20, 2^35) straight from the arguments,
 *     sorted by the full passes they have left, each sorted group starting
 *     with the passes all its lanes surely make, untested (cube_mid);
 *   the far cube-root jobs' first pass, stop test and plan (cube_far);
 *   blind passes in stretches, one for each vector that leaves the loop;
 *   square roots of blocks of positive normal numbers as they lie, and of
 *     mixed blocks packed into full groups (square_lanes).
 * Each says below why it keeps the scalar function's operations.
 */

#include "iteration.h"
#include "kernel.h"
#include "plan.h"
#include "third.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
/* GCC 12's unmasked AVX-512 intrinsics pass an undefined vector as their
 * merge operand, which its -Wmaybe-uninitialized and -Wuninitialized take
 * for a read of an uninitialised value (GCC bug 105593, mended in GCC 13);
 * the warnings are off for their header alone. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#define TAVO_AVX512 __attribute__((target("avx512f")))
/* The pass loops are inlined where they run, so that their vectors stay in
 * registers. */
#define TAVO_AVX512_INLINE                                                     \
	inline __attribute__((target("avx512f"), always_inline))

namespace tavo
{
namespace
{

/* Vectors run side by side in the full passes: 8 of 8 lanes cover a pass's
 * latency with the divider starting one vector every 4 cycles. */
constexpr std::size_t vectors = 8;
constexpr std::size_t wide = 8 * vectors;

/* Vectors run side by side by the blind passes, whose four dependent
 * operations have no divide: 16, in half of the 32 registers. */
constexpr std::size_t blind_vectors = 16;

bool has_avx512()
{
	/* GCC's and clang's checks include the operating system's saving of
	 * the 512-bit registers (XCR0). */
	return __builtin_cpu_supports("avx512f");
}

/* d / 3 as the divide rounds it, by (C): d = 0 or |d| >= 2^-966, as every
 * pass's d is (third.h). */
TAVO_AVX512_INLINE __m512d third(__m512d d)
{
	__m512d p =
	    _mm512_mul_round_pd(d, _mm512_set1_pd(third::lo_nearest),
	                        _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
	return _mm512_fmadd_pd(d, _mm512_set1_pd(third::hi), p);
}

/* The lanes of a positive normal number, as arrays.cpp sorts them out. */
TAVO_AVX512_INLINE __mmask8 positive_normal(__m512d v)
{
	return _mm512_cmp_pd_mask(v, _mm512_set1_pd(least_normal), _CMP_GE_OQ) &
	       _mm512_cmp_pd_mask(v, _mm512_set1_pd(greatest_finite),
	                          _CMP_LE_OQ);
}

/* The first guess (iteration.h): x times the factor chosen for it, one
 * multiplication. */
TAVO_AVX512_INLINE __m512d first_guess(__m512d x, double above_one,
                                       double below_one)
{
	__m512d factor = _mm512_mask_blend_pd(
	    _mm512_cmp_pd_mask(x, _mm512_set1_pd(1.0), _CMP_GT_OQ),
	    _mm512_set1_pd(below_one), _mm512_set1_pd(above_one));
	return _mm512_mul_pd(x, factor);
}

/*
 * Full passes on the lanes still going, each lane exactly cbrt_pass or
 * sqrt_pass and another_pass, until every stop test has ended them (or
 * just one round, `once`); a lane that has stopped keeps its estimate.
 * The arithmetic runs in every lane and only the results are masked, as in
 * the AVX2 kernel: compilers may compute a masked operation in all lanes
 * and blend, so masks are no guard against exceptions.  A lane with no
 * element holds g = x = 1, whose passes are exact; one that has stopped
 * repeats the pass after its last, whose operands lie near the root.
 */
template <bool cube>
TAVO_AVX512_INLINE void lockstep_passes(__m512d *g, const __m512d *x,
                                        __mmask8 *going, bool once)
{
	const __m512d half = _mm512_set1_pd(0.5);
	const __m512d epsilon = _mm512_set1_pd(eps);
	for (;;) {
		unsigned any = 0;
#ifdef TAVO_TRACED
		long making = 0;
		for (std::size_t k = 0; k < vectors; ++k)
			making += __builtin_popcount(going[k]);
		TAVO_TRACE(round, making, 0.0);
#endif
#pragma GCC unroll 8
		for (std::size_t k = 0; k < vectors; ++k) {
			__m512d delta;
			if (cube)
				delta = third(_mm512_sub_pd(
				    g[k],
				    _mm512_div_pd(x[k],
				                  _mm512_mul_pd(g[k], g[k]))));
			else
				delta = _mm512_mul_pd(
				    _mm512_sub_pd(g[k],
				                  _mm512_div_pd(x[k], g[k])),
				    half);
			__m512d next = _mm512_sub_pd(g[k], delta);
			g[k] = _mm512_mask_mov_pd(g[k], going[k], next);
			/* another_pass: |delta| >= g * 2^-52, false for a
			 * NaN. */
			going[k] = _mm512_mask_cmp_pd_mask(
			    going[k], _mm512_abs_pd(delta),
			    _mm512_mul_pd(next, epsilon), _CMP_GE_OQ);
			any |= going[k];
		}
		if (!any || once)
			return;
	}
}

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
	const __m512d epsilon = _mm512_set1_pd(eps);
	unsigned ended = 0;
	for (int r = 0; r < rounds; ++r) {
#ifdef TAVO_TRACED
		long making = 0;
		for (std::size_t k = 0; k < vectors; ++k)
			making += __builtin_popcount(in[k]);
		TAVO_TRACE(round, making, 0.0);
#endif
#pragma GCC unroll 8
		for (std::size_t k = 0; k < vectors; ++k) {
			__m512d delta = third(_mm512_sub_pd(
			    g[k],
			    _mm512_div_pd(x[k], _mm512_mul_pd(g[k], g[k]))));
			__m512d next = _mm512_sub_pd(g[k], delta);
			/* not another_pass: |delta| < g * 2^-52, or a NaN */
			ended |= _mm512_mask_cmp_pd_mask(
			    in[k], _mm512_abs_pd(delta),
			    _mm512_mul_pd(next, epsilon), _CMP_NGE_UQ);
			g[k] = next;
		}
	}
	return ended == 0;
}

/* Gathers the estimates and arguments of up to `wide` jobs listed in `o`
 * into vectors; absent or finished jobs' lanes are not going, at
 * g = x = 1.  (AVX-512's gathers measured no faster here.) */
TAVO_AVX512_INLINE void load_jobs(const Job *jobs, const std::uint16_t *o,
                                  std::size_t m, __m512d *g, __m512d *x,
                                  __mmask8 *going)
{
	alignas(64) double tg[wide], tx[wide];
	for (std::size_t k = 0; k < vectors; ++k)
		going[k] = 0;
	for (std::size_t l = 0; l < wide; ++l) {
		bool on = l < m && !jobs[o[l]].done;
		tg[l] = on ? jobs[o[l]].g : 1.0;
		tx[l] = on ? jobs[o[l]].x : 1.0;
		going[l / 8] = static_cast<__mmask8>(going[l / 8] |
		                                     (on ? 1u << (l % 8) : 0u));
	}
	for (std::size_t k = 0; k < vectors; ++k) {
		g[k] = _mm512_load_pd(tg + 8 * k);
		x[k] = _mm512_load_pd(tx + 8 * k);
	}
}

template <bool cube>
TAVO_AVX512 void full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	for (std::size_t first = 0; first < n; first += wide) {
		std::size_t m = std::min(wide, n - first);
		const std::uint16_t *o = order + first;
		__m512d g[vectors], x[vectors];
		__mmask8 going[vectors];
		load_jobs(jobs, o, m, g, x, going);
		lockstep_passes<cube>(g, x, going, false);
		alignas(64) double t[wide];
		for (std::size_t k = 0; k < vectors; ++k)
			_mm512_store_pd(t + 8 * k, g[k]);
		for (std::size_t l = 0; l < m; ++l)
			if (!jobs[o[l]].done)
				jobs[o[l]].g = t[l];
	}
}

void cube_full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	full<true>(jobs, order, n);
}

void square_full(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	full<false>(jobs, order, n);
}

/*
 * Blind passes s = from .. until - 1 of the first `live` vectors, where
 * `until` is the largest count of vector live - 1: every lane before it
 * has a count at least as large (they are sorted by decreasing count), so
 * only that vector's lanes are masked, each making pass s while its count
 * (in `last_count`) exceeds s and keeping its estimate past it (the
 * comparison is on integers; the arithmetic runs in every lane, on
 * estimates that stay normal, above 2^-1000, as a run leaves them).  p(g),
 * the double below g for a lane that lands below, is g less `below` (1 or
 * 0) on the bit pattern, where any lane of the group lands below.
 */
template <std::size_t group, bool any_below>
TAVO_AVX512_INLINE void blind_passes(__m512d *g, const std::int64_t *below,
                                     __m512i last_count, std::size_t live,
                                     int from, int until)
{
	for (int s = from; s < until; ++s) {
		const __mmask8 last_making =
		    _mm512_cmpgt_epi64_mask(last_count, _mm512_set1_epi64(s));
#pragma GCC unroll 16
		for (std::size_t k = 0; k < group; ++k) {
			if (k >= live)
				break;
			__m512d p = g[k];
			if (any_below)
				p = _mm512_castsi512_pd(_mm512_sub_epi64(
				    _mm512_castpd_si512(g[k]),
				    _mm512_load_si512(below + 8 * k)));
			__mmask8 making = k + 1 == live ? last_making : 0xff;
			g[k] = _mm512_mask_sub_pd(g[k], making, g[k], third(p));
		}
	}
}

/*
 * The blind passes of the jobs in `order`, by decreasing count, `group`
 * vectors at a time: each lane makes its own count of passes.  The group
 * runs in stretches, each up to the largest count of the last vector still
 * going, which then leaves the loop: the vectors finish last to first.  So
 * the loop is left once a vector rather than once a lane, and runs the
 * vectors still going side by side.  Never inlined: a call of a few jobs
 * (a short array's) takes the frame of a small group.
 */
template <std::size_t group>
[[gnu::noinline]] TAVO_AVX512 void
blind_groups(Job *jobs, const std::uint16_t *order, std::size_t n)
{
	for (std::size_t first = 0; first < n; first += 8 * group) {
		std::size_t m = std::min(8 * group, n - first);
		const std::uint16_t *o = order + first;
		alignas(64) double buf[8];
		alignas(64) std::int64_t below[8 * group], count[8];
		bool any_below = false;
		__m512d g[group];
		/* Absent lanes: g = 1, no pass. */
		for (std::size_t k = 0; k < group; ++k) {
			for (std::size_t i = 0; i < 8; ++i) {
				std::size_t l = 8 * k + i;
				bool in = l < m;
				buf[i] = in ? jobs[o[l]].g : 1.0;
				below[l] = in && jobs[o[l]].lands_below;
				any_below |= below[l] != 0;
			}
			g[k] = _mm512_load_pd(buf);
		}
		int done = 0;
		for (std::size_t live = (m + 7) / 8; live > 0; --live) {
			const std::size_t v = 8 * (live - 1);
			for (std::size_t i = 0; i < 8; ++i)
				count[i] = v + i < m ? jobs[o[v + i]].blind : 0;
			const int until = static_cast<int>(count[0]);
			const __m512i last_count = _mm512_load_si512(count);
			if (any_below)
				blind_passes<group, true>(g, below, last_count,
				                          live, done, until);
			else
				blind_passes<group, false>(g, below, last_count,
				                           live, done, until);
			done = std::max(done, until);
		}
		for (std::size_t k = 0; 8 * k < m; ++k) {
			_mm512_store_pd(buf, g[k]);
			for (std::size_t i = 0; i < 8 && 8 * k + i < m; ++i)
				jobs[o[8 * k + i]].g = buf[i];
		}
	}
}

TAVO_AVX512 void blind(Job *jobs, const std::uint16_t *order, std::size_t n,
                       bool)
{
	/* A short array's chunk holds at most 32 jobs: 4 vectors. */
	if (n <= 32)
		blind_groups<4>(jobs, order, n);
	else
		blind_groups<blind_vectors>(jobs, order, n);
}

/* The sort's classes: full passes left, one a class, the last one open. */
constexpr int mid_classes = 32;

/*
 * The full passes left of eight lanes of positive normal x and first guess
 * g, as full_pairs_left (plan.h) estimates them from the same fixed-point
 * logarithms but counted in single passes, in 64-bit integer lanes, and
 * clamped to the last class.
 */
TAVO_AVX512_INLINE __m512i full_class(__m512d g, __m512d x)
{
	using namespace plan;
	/* r / cube_drop as (r * 74567) >> 24, exact for 0 <= r < 2^15, where r
	 * stays for x in [mid_low, mid_high): 74567 = ceil(2^24 / 225), and
	 * r * 359 / (225 * 2^24) < 1/225 there. */
	static_assert(cube_drop == 225);
	__m512i lg = _mm512_srli_epi64(_mm512_castpd_si512(g), 45);
	__m512i lx = _mm512_srli_epi64(_mm512_castpd_si512(x), 45);
	__m512i r = _mm512_sub_epi64(
	    _mm512_sub_epi64(_mm512_add_epi64(lg, _mm512_add_epi64(lg, lg)),
	                     lx),
	    _mm512_set1_epi64(2 * 1023 * fixed));
	__m512i from_below =
	    _mm512_max_epi64(_mm512_sub_epi64(_mm512_set1_epi64(-log2_27),
	                                      _mm512_add_epi64(r, r)),
	                     _mm512_setzero_si512());
	r = _mm512_mask_mov_epi64(
	    r, _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512()), from_below);
	return _mm512_min_epi64(
	    _mm512_srli_epi64(_mm512_mul_epu32(r, _mm512_set1_epi64(74567)),
	                      24),
	    _mm512_set1_epi64(mid_classes - 1));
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
		for (std::size_t k = 0; k < vectors; ++k)
			g[k] =
			    _mm512_mask_blend_pd(in[k], _mm512_set1_pd(1.0),
			                         first_guess(x[k], 0.125, 8.0));
	}
}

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
 * its counters kept four
 * times over (element i counts in copy i % 4) so that a run of equal
 * classes makes no chain of increments in memory.  Then full passes from
 * the first guess on the sorted lists, `wide` lanes at a time: lanes of one
 * class stop at about the same pass.  Nothing is computed that raises a
 * flag the scalar calls would not: the comparisons are quiet, first guesses
 * are taken of such magnitudes only (exact and normal), and the lanes past
 * the list hold g = x = 1.
 */
TAVO_AVX512 void cube_mid(std::size_t n, const double *a, double *root,
                          std::uint64_t *rest, MidLists lists)
{
	constexpr int copies = 4;
	static_assert(wide == 64, "a word of `rest` a block");
	/* The elements taken, a bit each, a word a block (n <= 512). */
	std::uint64_t taken[512 / wide] = {};
	for (std::size_t b = 0; b < n; b += wide) {
		if (n - b >= wide && cube_near_one(a + b, root + b)) {
			TAVO_TRACE(near_one, 0, 0.0);
			rest[b / wide] = 0;
			continue;
		}
		std::uint64_t others = 0;
		for (std::size_t v = b; v < std::min(n, b + wide); v += 8) {
			const __mmask8 present = static_cast<__mmask8>(
			    (1u << std::min<std::size_t>(8, n - v)) - 1);
			__m512d x = _mm512_abs_pd(
			    _mm512_maskz_loadu_pd(present, a + v));
			__mmask8 take =
			    present &
			    _mm512_cmp_pd_mask(x, _mm512_set1_pd(mid_low),
			                       _CMP_GE_OQ) &
			    _mm512_cmp_pd_mask(x, _mm512_set1_pd(mid_high),
			                       _CMP_LT_OQ);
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
	std::uint16_t start[mid_classes][copies] = {};
	each([&](std::size_t i) { ++start[lists.of[i]][i % copies]; });
	std::size_t m = 0;
	for (auto &c : start)
		for (auto &copy : c) {
			std::uint16_t here = copy;
			copy = static_cast<std::uint16_t>(m);
			m += here;
		}
	/* Where each class begins in the sorted list. */
	std::uint16_t class_start[mid_classes];
	for (int c = 0; c < mid_classes; ++c)
		class_start[c] = start[c][0];
	/* Each placed by its class. */
	each([&](std::size_t i) {
		std::uint16_t p = start[lists.of[i]][i % copies]++;
		double ai = a[i];
		lists.x[p] = __builtin_fabs(ai);
		lists.at[p] =
		    static_cast<std::uint16_t>(i | (bits(ai) >> 63) << 15);
	});

	for (std::size_t first = 0; first < m; first += wide) {
		__m512d x[vectors], g[vectors];
		__mmask8 in[vectors], going[vectors];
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

/* sqrt_start's `last`, times two, from the biased exponent fields of the
 * estimate and the argument, both positive and normal, and the lanes where
 * it asks for a jump: still going, and at least 2. */
TAVO_AVX512_INLINE __mmask8 jump_room(__m512d g, __m512d x, __mmask8 going,
                                      __m512i &last)
{
	__m512i eg = _mm512_srli_epi64(_mm512_castpd_si512(g), 52);
	__m512i ex = _mm512_srli_epi64(_mm512_castpd_si512(x), 52);
	__m512i twice =
	    _mm512_sub_epi64(_mm512_sub_epi64(_mm512_add_epi64(eg, eg), ex),
	                     _mm512_set1_epi64(1023 + 56));
	__mmask8 can =
	    _mm512_mask_cmpgt_epi64_mask(going, twice, _mm512_set1_epi64(1));
	/* Lanes without a jump take last = 0. */
	last = _mm512_maskz_srli_epi64(can, twice, 1);
	return can;
}

/* sqrt_start's jump, rounding to nearest or upward: `last` halvings if the
 * last of them is one. */
TAVO_AVX512_INLINE __m512d jump(__m512d g, __m512d x, __mmask8 can,
                                __m512i last)
{
	/* 2^-last, exactly: last <= 506. */
	__m512d scale = _mm512_castsi512_pd(_mm512_slli_epi64(
	    _mm512_sub_epi64(_mm512_set1_epi64(1023), last), 52));
	__m512d g_last = _mm512_mul_pd(g, scale);
	__mmask8 ok = _mm512_mask_cmp_pd_mask(
	    can, _mm512_sub_pd(g_last, _mm512_div_pd(x, g_last)), g_last,
	    _CMP_EQ_OQ);
	return _mm512_mask_mov_pd(g, ok,
	                          _mm512_mul_pd(g_last, _mm512_set1_pd(0.5)));
}

/* v * (2^52 - 1), modulo 2^64 as in sqrt_downward_passes. */
TAVO_AVX512_INLINE __m512i times_step_less_one(__m512i v)
{
	return _mm512_sub_epi64(_mm512_slli_epi64(v, 52), v);
}

/* is_below, lane by lane, in the lanes of m. */
TAVO_AVX512_INLINE __mmask8 lanes_below(__mmask8 m, __m512d x, __m512d g)
{
	return _mm512_mask_cmpeq_epi64_mask(
	    m, _mm512_castpd_si512(x),
	    _mm512_sub_epi64(_mm512_castpd_si512(g), _mm512_set1_epi64(1)));
}

/* sqrt_downward_passes (roots.cpp) on eight bit patterns. */
TAVO_AVX512_INLINE __m512i downward_halvings(__m512i b, __m512i n)
{
	const __m512i step = _mm512_set1_epi64(1ll << 52);
	__m512i fraction =
	    _mm512_and_si512(b, _mm512_sub_epi64(step, _mm512_set1_epi64(1)));
	__m512i to_power = _mm512_sub_epi64(step, fraction);
	__mmask8 power =
	    _mm512_cmpeq_epi64_mask(fraction, _mm512_setzero_si512());
	/* Short of the power of two: n steps of 2^52 - 1. */
	__mmask8 before = static_cast<__mmask8>(
	    ~power & _mm512_cmpgt_epi64_mask(to_power, n));
	__m512i short_of = _mm512_sub_epi64(b, times_step_less_one(n));
	/* Past it (or from it): to the power, then halvings. */
	__m512i to =
	    _mm512_maskz_mov_epi64(static_cast<__mmask8>(~power), to_power);
	__m512i past =
	    _mm512_sub_epi64(_mm512_sub_epi64(b, times_step_less_one(to)),
	                     _mm512_slli_epi64(_mm512_sub_epi64(n, to), 52));
	return _mm512_mask_blend_epi64(before, past, short_of);
}

/* sqrt_start's jump, rounding downward or toward zero: checked at the
 * first and the last pass of the run. */
TAVO_AVX512_INLINE __m512d jump_downward(__m512d g, __m512d x, __mmask8 can,
                                         __m512i last)
{
	__m512d g_last = _mm512_castsi512_pd(
	    downward_halvings(_mm512_castpd_si512(g), last));
	__mmask8 ok =
	    lanes_below(can, _mm512_sub_pd(g, _mm512_div_pd(x, g)), g);
	ok = lanes_below(ok, _mm512_sub_pd(g_last, _mm512_div_pd(x, g_last)),
	                 g_last);
	__m512d after = _mm512_castsi512_pd(downward_halvings(
	    _mm512_castpd_si512(g_last), _mm512_set1_epi64(1)));
	return _mm512_mask_mov_pd(g, ok, after);
}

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
		__mmask8 take =
		    asked & positive_normal(x) &
		    static_cast<__mmask8>(
		        _mm512_cmp_pd_mask(x, _mm512_set1_pd(mid_low),
		                           _CMP_LT_OQ) |
		        _mm512_cmp_pd_mask(x, _mm512_set1_pd(mid_high),
		                           _CMP_GE_OQ));
		left |= static_cast<std::uint64_t>(asked & ~take & 0xff) << v;
		if (!take)
			continue;
		x = _mm512_mask_blend_pd(take, one, x);
		__m512d g =
		    _mm512_mask_blend_pd(take, one, first_guess(x, 0.125, 8.0));
		/* The first pass, as cbrt_iterate makes it. */
		__m512d delta = third(
		    _mm512_sub_pd(g, _mm512_div_pd(x, _mm512_mul_pd(g, g))));
		g = _mm512_sub_pd(g, delta);
		__mmask8 going = _mm512_mask_cmp_pd_mask(
		    take, _mm512_abs_pd(delta),
		    _mm512_mul_pd(g, _mm512_set1_pd(eps)), _CMP_GE_OQ);
		/* plan_blind: the passes surely far, less the checked one and
		 * the reserve. */
		__m512i lg = _mm512_srli_epi64(_mm512_castpd_si512(g), 45);
		__m512i lx = _mm512_srli_epi64(_mm512_castpd_si512(x), 45);
		__m512i cube = _mm512_sub_epi64(
		    _mm512_sub_epi64(
		        _mm512_add_epi64(lg, _mm512_add_epi64(lg, lg)), lx),
		    _mm512_set1_epi64(2 * 1023 * fixed));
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
		/* full_pairs_left, for the jobs with no run. */
		__m512i from_below = _mm512_max_epi64(
		    _mm512_sub_epi64(_mm512_set1_epi64(-log2_27),
		                     _mm512_add_epi64(cube, cube)),
		    zero);
		__m512i r = _mm512_mask_mov_epi64(
		    cube, _mm512_cmplt_epi64_mask(cube, zero), from_below);
		_mm512_store_pd(bx, x);
		_mm512_store_pd(bg, g);
		_mm512_store_si512(bblind, blind);
		_mm512_store_si512(bpairs, divide_small<2 * cube_drop>(r));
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

/*
 * The square roots of up to `wide` positive normal arguments x, lanes
 * `going`, straight from the arguments: the first pass, the jump over the
 * far passes and the full passes of _TavoSquareRoot, lane by lane with the
 * scalar operations (the exponents and the downward closed form on the bit
 * patterns, in 64-bit integer lanes).  Lanes not going hold x = 1 and keep
 * g = 1; `going` is used up.  As in sqrt_start, the direction is asked only
 * when some lane has a jump to make.
 */
TAVO_AVX512_INLINE void square_group(const __m512d *x, __m512d *g,
                                     __mmask8 *going)
{
	for (std::size_t k = 0; k < vectors; ++k)
		g[k] = _mm512_mask_blend_pd(going[k], _mm512_set1_pd(1.0),
		                            first_guess(x[k], 0.25, 4.0));
	/* The first pass, then the jump where there is one to make. */
	lockstep_passes<false>(g, x, going, true);
	__m512i last[vectors];
	__mmask8 can[vectors];
	unsigned any = 0;
	for (std::size_t k = 0; k < vectors; ++k) {
		can[k] = jump_room(g[k], x[k], going[k], last[k]);
		any |= can[k];
	}
	if (any) {
		const bool down = rounds_down();
		for (std::size_t k = 0; k < vectors; ++k)
			g[k] = down ? jump_downward(g[k], x[k], can[k], last[k])
			            : jump(g[k], x[k], can[k], last[k]);
	}
	lockstep_passes<false>(g, x, going, false);
}

/*
 * The square roots of the `count` <= `wide` positive normal arguments at
 * src, stored to dst[l] or, with places `at`, to dst[at[l]].
 */
TAVO_AVX512_INLINE void square_run(const double *src, std::size_t count,
                                   const std::int32_t *at, double *dst)
{
	__m512d x[vectors], g[vectors];
	__mmask8 in[vectors], going[vectors];
	for (std::size_t k = 0; k < vectors; ++k) {
		std::size_t here =
		    count > 8 * k ? std::min<std::size_t>(8, count - 8 * k) : 0;
		in[k] = going[k] = static_cast<__mmask8>((1u << here) - 1);
		x[k] = _mm512_mask_loadu_pd(_mm512_set1_pd(1.0), in[k],
		                            src + 8 * k);
	}
	square_group(x, g, going);
	for (std::size_t k = 0; k < vectors; ++k) {
		if (at)
			_mm512_mask_i32scatter_pd(
			    dst, in[k],
			    _mm256_load_si256(
			        reinterpret_cast<const __m256i *>(at + 8 * k)),
			    g[k], 8);
		else
			_mm512_mask_storeu_pd(dst + 8 * k, in[k], g[k]);
	}
}

/* square_run of a packed list, in a frame of its own beside the list's. */
[[gnu::noinline]] TAVO_AVX512 void square_list(const double *list_x,
                                               std::size_t count,
                                               const std::int32_t *list_at,
                                               double *root)
{
	square_run(list_x, count, list_at, root);
}

/* The lanes of a block of `m` <= `wide` arguments from a that are present,
 * and those that are positive normal numbers; true when they differ. */
TAVO_AVX512_INLINE bool mixed_block(const double *a, std::size_t m, __m512d *v,
                                    __mmask8 *present, __mmask8 *ordinary)
{
	unsigned mixed = 0;
	for (std::size_t k = 0; k < vectors; ++k) {
		/* Absent lanes are loaded as 0 and are not present. */
		std::size_t here =
		    m > 8 * k ? std::min<std::size_t>(8, m - 8 * k) : 0;
		present[k] = static_cast<__mmask8>((1u << here) - 1);
		v[k] = _mm512_maskz_loadu_pd(present[k], a + 8 * k);
		ordinary[k] = positive_normal(v[k]);
		mixed |= ordinary[k] ^ present[k];
	}
	return mixed != 0;
}

/* The blocks of positive normal numbers from the start of the array, each
 * as it lies; returns where the first mixed block begins (or n). */
[[gnu::noinline]] TAVO_AVX512 std::size_t
square_blocks(std::size_t n, const double *a, double *root)
{
	for (std::size_t first = 0; first < n; first += wide) {
		std::size_t m = std::min(wide, n - first);
		__m512d v[vectors];
		__mmask8 present[vectors], ordinary[vectors];
		if (mixed_block(a + first, m, v, present, ordinary))
			return first;
		square_run(a + first, m, nullptr, root + first);
	}
	return n;
}

/* The arguments packed (see square_lanes), at most `packed_span`, their
 * places in 32 bits; true when every element was taken. */
constexpr std::size_t packed_span = std::size_t{1} << 30;

[[gnu::noinline]] TAVO_AVX512 bool square_packed(std::size_t n, const double *a,
                                                 double *root)
{
	/* A group and the vector that fills it, packed 8 at a time. */
	alignas(64) double list_x[wide + 8];
	alignas(64) std::int32_t list_at[wide + 8];
	std::size_t listed = 0;
	const __m512i lane =
	    _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 7, 6, 5, 4, 3, 2, 1, 0);
	bool all_taken = true;
	for (std::size_t first = 0; first < n; first += wide) {
		std::size_t m = std::min(wide, n - first);
		__m512d v[vectors];
		__mmask8 present[vectors], ordinary[vectors];
		mixed_block(a + first, m, v, present, ordinary);
		for (std::size_t k = 0; k < vectors; ++k) {
			/* Zeros and negatives, by a quiet comparison: +0. */
			__mmask8 zero = _mm512_mask_cmp_pd_mask(
			    present[k], v[k], _mm512_setzero_pd(), _CMP_LE_OQ);
			all_taken &= (ordinary[k] | zero) == present[k];
			_mm512_mask_storeu_pd(
			    root + first + 8 * k,
			    static_cast<__mmask8>(present[k] & ~ordinary[k]),
			    _mm512_maskz_mov_pd(static_cast<__mmask8>(~zero),
			                        v[k]));
			__m512i at = _mm512_add_epi32(
			    _mm512_set1_epi32(static_cast<int>(first + 8 * k)),
			    lane);
			_mm512_storeu_pd(
			    list_x + listed,
			    _mm512_maskz_compress_pd(ordinary[k], v[k]));
			_mm256_storeu_si256(
			    reinterpret_cast<__m256i *>(list_at + listed),
			    _mm512_castsi512_si256(
			        _mm512_maskz_compress_epi32(ordinary[k], at)));
			listed += static_cast<std::size_t>(
			    __builtin_popcount(ordinary[k]));
			if (listed >= wide) {
				square_list(list_x, wide, list_at, root);
				listed -= wide;
				std::copy(list_x + wide, list_x + wide + listed,
				          list_x);
				std::copy(list_at + wide,
				          list_at + wide + listed, list_at);
			}
		}
	}
	if (listed > 0)
		square_list(list_x, listed, list_at, root);
	return all_taken;
}

/*
 * The square roots of an array, `wide` arguments at a time.  Zeros and
 * negative arguments get +0, as the scalar function answers them at once;
 * other arguments that are not positive normal numbers get themselves back.
 * Blocks of positive normal numbers run as they lie.  From the first mixed
 * block on (arguments of both signs, say) the positive normal arguments are
 * packed into a list, with their places, and run `wide` at a time once the
 * list holds that many, so that a lane computes only where there is a root
 * to make: the list is kept in the caller's order and its results stored
 * to their places, each after its argument was read, so root may be a.
 * The two parts have frames of their own, one after the other.
 */
TAVO_AVX512 bool square_lanes(std::size_t n, const double *a, double *root)
{
	bool all_taken = true;
	for (std::size_t first = square_blocks(n, a, root); first < n;
	     first += packed_span)
		all_taken &= square_packed(std::min(packed_span, n - first),
		                           a + first, root + first);
	return all_taken;
}

TAVO_AVX512 void thirds(std::size_t n, const double *d, double *q, bool, bool)
{
	for (std::size_t i = 0; i < n; i += 8) {
		__mmask8 present = static_cast<__mmask8>(
		    (1u << std::min<std::size_t>(8, n - i)) - 1);
		_mm512_mask_storeu_pd(
		    q + i, present,
		    third(_mm512_maskz_loadu_pd(present, d + i)));
	}
}

} // namespace

extern const Kernel avx512_kernel = {
    .name = "avx512",
    .block = wide,
    .runs_here = has_avx512,
    .blind = blind,
    .cube_full = cube_full,
    .square_full = square_full,
    .cube_near_one = cube_near_one,
    .cube_mid = cube_mid,
    .cube_far = cube_far,
    .square_lanes = square_lanes,
    .thirds = thirds,
    .thirds_from = third::least_blind_dividend,
};

} // namespace tavo

#else /* no AVX-512 on this architecture */

namespace tavo
{
extern const Kernel avx512_kernel = absent_kernel("avx512");
} // namespace tavo

#endif
