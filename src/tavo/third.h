// SPDX-License-Identifier: MIT
/*
 * Division by 3 without a divide, for vector kernels whose divider is the
 * bottleneck: four schemes of multiplies and fused multiply-adds, each
 * proved below to give fl(d / 3), the divide's result, in the caller's
 * rounding mode (but for the sign of a zero from (A), which no pass can
 * tell).  A kernel writes them in its own instructions and cites them as
 * (A) to (D): the AVX-512 kernel divides by (C) in every pass
 * (words_avx512.h); the AVX2 kernel, which has no embedded rounding, by
 * (A) in the passes that compute their quotient (by (B) to nearest) and by
 * (D) in the blind ones (words_avx2.h); the portable and emulated kernels
 * use the divide.
 * The kernel test compares each kernel's division with the divide on
 * windows of consecutive doubles in every mode.
 *
 * All the proofs use one fact about d/3.  Let u be the ulp of d/3 (d > 0;
 * each operation's result negates when its operands do and the mode is
 * mirrored, so this covers both signs).  d is a multiple of u: where d/3
 * is normal, d lies in a binade at least twice as high (so d is even a
 * multiple of 2u), and where it is subnormal, u is the least subnormal
 * number.  So d/3 = (k/3) u for an integer k.  If 3 does not divide k, d/3
 * lies at least u/3 from every double and u/6 from every midpoint between
 * two (|k - 3j| / 3 and |2k - 6j - 3| / 6 are at least that); otherwise d/3
 * is a double.
 */
#ifndef TAVO_THIRD_H
#define TAVO_THIRD_H

namespace tavo::third
{

/*
 * (A) Any sign, d normal with |d| < 2^1021, or d = 0:
 *     q0 = fl(d * c),  r = fma(-3, q0, d),  q = fma(r, c, q0)
 * with c = RU(1/3) = (1 + 2^-53)/3.
 * - d * c exceeds d/3 by less than u, so |q0 - d/3| < 2u; q0 and d are
 *   multiples of u, so r = d - 3 q0 is a multiple of u below 6u in size,
 *   which the fma gives exactly.
 * - q0 + r c = d/3 + r (c - 1/3) = d/3 + r 2^-53 / 3, within 2^-52 u of
 *   d/3, and q is its rounding.
 * - If 3 does not divide k, that is far inside the u/6 margin, so q
 *   rounds as d/3 does.  If d/3 is a double: to nearest q is it; upward
 *   q0 = RU(d c) > d/3, so r < 0 and q = RU(just below d/3) = d/3;
 *   downward and toward zero q0 = RD(d c) = d/3 (d c lies in
 *   [d/3, d/3 + u)), r = 0 and q = q0.
 * d = 0 gives a zero, perhaps of the other sign, which no pass can tell
 * from the divide's: g - (+-0) is g and |0| fails the stop test alike.
 * Every pass's d qualifies.  It is g - q, q = x/(g*g), and the larger of
 * g and q is about the root or above (q exceeds g where g is below the
 * root), so above 2^-342: the least x the iteration runs on is the least
 * normal number, whose root is 2^-340.7 (the tiny arguments are scaled
 * up).  So d is 0 or above 2^-410 in size: g and q are multiples of
 * 2^-410 where both exceed 2^-358, and otherwise d is about the larger.
 * And d is below 2^1021 in size: below the estimate (a first guess x/8 is
 * below 2^1021, the estimate after a first pass from below the root is
 * about a third of its quotient, and an estimate above the root only
 * falls), or, in a first pass from a guess below the root, below the
 * quotient, which is under 2^535.  From the guess 8x (x < 2^-4.5) that
 * quotient is x / fl(64 x^2), where fl(64 x^2) is not zero (the tiny
 * rule), so at least 2^-1074, and at least 32 x^2 where 64 x^2 exceeds
 * 2^-1073; from the guess x/8 (1 < x < 2^4.5) it is at most 64.
 */
inline constexpr double round_up_third = 0x1.5555555555556p-2;

/*
 * (B) Positive d in [2^-966, 2^1024), as the blind passes divide (the
 * estimate, or the double below it, above 2^-358): one multiply and one
 * multiply-add,
 *     v = d*hi + fl(d*lo),  q = fl(v) in one fma,
 * with hi = RN(1/3) = 0x1.5555555555555p-2, so that 1/3 - hi = 2^-54/3
 * exactly, and a low word lo near 2^-54/3 chosen by the rounding
 * direction.  (d >= 2^-966 keeps d*lo normal.)
 * - u/6 > d * 2^-58 (u exceeds d * 2^-53 / 3).  So a v within d * 2^-58
 *   of d/3 rounds as d/3 does to nearest; upward as well if v <= d/3 (no
 *   double lies in [v, d/3), and an exact d/3 is reached from below);
 *   downward and toward zero (d > 0) if v >= d/3.
 * - v - d/3 = (fl(d*lo) - d*lo) + d*(lo - 2^-54/3), and the rounding error
 *   of d*lo is below 2^-52 * d*lo < 1.34 * 2^-108 * d, upward not
 *   negative, downward not positive.
 * - lo_up = 0x1.5555555555553p-56 is 2.33 * 2^-108 below 2^-54/3, so
 *   upward v lies in (d/3 - 2.34 * 2^-108 d, d/3), and to nearest within
 *   3.01 * 2^-108 d of d/3; lo_down = 0x1.5555555555558p-56 is
 *   2.66 * 2^-108 above it, so downward and toward zero v lies in
 *   (d/3, d/3 + 2.67 * 2^-108 d).
 * The direction is told by rounds_down() (iteration.h).  To nearest (B)
 * with lo_up holds for negative d too, so for every pass's d (0 or of size
 * in [2^-410, 2^1021)): rounding to nearest commutes with negation, so the
 * multiply and the fma for -d give the negations of those for d, and the
 * divide's fl(-d / 3) is -fl(d / 3); d = +-0 gives a zero of d's sign, as
 * the divide does.  AVX2 and NEON divide so in the cube roots' full
 * passes when the caller rounds to nearest.
 */
inline constexpr double hi = 0x1.5555555555555p-2;
inline constexpr double lo_up = 0x1.5555555555553p-56;   /* to nearest too */
inline constexpr double lo_down = 0x1.5555555555558p-56; /* toward zero too */

/*
 * (C) Any sign, d = 0 or |d| >= 2^-966, in two operations where the
 * multiply can carry its own rounding (AVX-512's embedded rounding, which
 * neither reads nor writes the environment):
 *     p = RN(d * lo),  q = fma(d, hi, p) in the caller's mode,
 * with hi as in (B) and lo = RN(2^-54/3) = 0x1.5555555555555p-56, so that
 * hi + lo = 1/3 - 2^-108/3 exactly.
 * - If d/3 is a double D: d * lo = D 2^-54 - D 2^-108, less than half an
 *   ulp from the double D 2^-54 (normal, as |D| > 2^-968), so p is it; then
 *   d hi + p = D - D 2^-54 + D 2^-54 = D exactly, which the fma returns in
 *   every mode.
 * - Otherwise d hi + p = d/3 - d 2^-108/3 + (p - d lo), and |p - d lo| is
 *   at most half an ulp of d lo, below |d| 2^-108.4: in all, within
 *   |d| 2^-107 of d/3, far inside the u/6 > |d| 2^-58 that keeps d/3 from
 *   every double and midpoint, so the fma rounds as d/3 does, in every
 *   mode and for either sign.
 * - d = +-0 gives a zero of d's sign, as the divide does.
 * Every pass's d qualifies, as for (A) and (B).  The multiply's own
 * rounding makes p the same whatever the caller's mode, which is what
 * frees (C) from the choice of a low word.
 */
inline constexpr double lo_nearest = 0x1.5555555555555p-56;

/*
 * (D) Positive d in [2^-966, 2^1024), as the blind passes divide, with one
 * multiply-add and no multiply: the low part d*lo of (B) replaced by d
 * scaled by a power of two on its bits, which is exact and raises nothing,
 *     v = d*hi + d*2^-s,  q = fl(v) in one fma,
 * s = 56 to nearest and upward, s = 55 downward and toward zero, hi as in
 * (B).  (d >= 2^-966 keeps d*2^-56 normal: its exponent field is d's less
 * s, with no borrow.)  Downward and toward zero, the low part may be
 * scaled from e, the double above d, instead (v = d*hi + e*2^-55): a blind
 * pass that divides the double below its estimate e then takes it from e,
 * with no wait on the subtraction that makes d.  A vector kernel whose
 * multiplies are its blind passes' bottleneck (AVX2: two multiply pipes, two
 * add pipes) moves one of the two to an integer subtraction.
 * - d*hi = d/3 - d*2^-54/3 exactly, so v - d/3 = d*2^-54 (2^(54-s) - 1/3):
 *   -d*2^-54/12 for s = 56, +d*2^-54/6 for s = 55.
 * - u exceeds d*2^-53/3 (above: d/3 lies below twice a power of two of
 *   which u is 2^-52 times), so u/6 > d*2^-54/9 and u/3 > d*2^-54 * 2/9.
 * - s = 56: v lies below d/3 by d*2^-54/12 < u/6, so to nearest v rounds
 *   as d/3 does (d/3 is at least u/6 from every midpoint), and upward as
 *   well, since no double lies in [v, d/3) (d/3 is a double, or at least
 *   u/3 above the greatest double below it, in its own binade).
 * - s = 55: v lies above d/3 by d*2^-54/6 < d*2^-54 * 2/9 < u/3, so no
 *   double lies in (d/3, v], and downward and toward zero (d > 0) v rounds
 *   as d/3 does.  From e, v is larger by (e - d)*2^-55, which is at most
 *   an ulp of d times 2^-55, below d*2^-107: v - d/3 is still below
 *   d*2^-54 (1/6 + 2^-53) < d*2^-54 * 2/9.
 * The fma is the only rounding; as with (B), it raises inexact even where
 * d/3 is a double, which the blind passes' subtraction raises too.
 */
inline constexpr int scale_near_up = 56;
inline constexpr int scale_down = 55;

/* The least d for which (B), (C) and (D) hold. */
inline constexpr double least_blind_dividend = 0x1p-966;

} // namespace tavo::third

#endif /* TAVO_THIRD_H */
