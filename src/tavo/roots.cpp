/*
 * _TavoCubeRoot(a), _TavoSquareRoot(a): real cube root and square root of a
 * binary64 double by a fixed Newton iteration.
 *
 * Method:
 *   First guess.  A fixed power-of-two scaling of the argument: |a|/8 or
 *   |a|*8 for the cube root, a/4 or a*4 for the square root, the larger
 *   factor when the argument is at most 1.0.  Both are exact.
 *
 *   A pass.  With x = |a| (cube root) or a (square root) and g the estimate:
 *       cube root:    delta = (g - x/(g*g)) / 3
 *       square root:  delta = (g - x/g) * 0.5
 *       g = g - delta
 *   each operation rounded on its own, in the order written.
 *
 *   Stop test.  Another pass is made while |delta| >= g * 2^-52 with the
 *   updated g, i.e. while the latest correction is at least one machine
 *   epsilon of the estimate.  Near the root Newton's method converges
 *   quadratically, so the correction falls from many ulps to below one
 *   within a pass or two, and the test fails.  Far above the root the
 *   estimate only shrinks (by about a third, or by half) and the test keeps
 *   asking for passes; that is where the pass counts (up to 1225 for the
 *   cube root, 541 for the square root) come from.  A NaN in either operand
 *   makes the comparison false and ends the loop too.
 *
 * Special cases:
 *   cbrt(+-0) = +0, sqrt(+-0) = +0, sqrt(a < 0) = +0 (-inf included);
 *   cbrt(+-inf) = NaN and sqrt(+inf) = NaN (inf/inf in the first pass);
 *   NaN arguments give NaN after one pass.
 *   cbrt(a) where the first guess squared, (8|a|)^2, rounds to zero: the
 *   first quotient would divide by zero and the second pass compute
 *   inf - inf.  Where that happens depends on the rounding mode: for
 *   0 < |a| < 0x1.6a09e667f3bcdp-541 (the double just above 2^-540.5) in
 *   round-to-nearest, for 0 < |a| < 2^-540 downward and toward zero, and
 *   never upward.  So it is decided by that very product, in the caller's
 *   mode: such arguments are scaled by 2^894, iterated, and the root scaled
 *   back by 2^-298, which gives a finite result of the argument's sign
 *   within one ulp of the true root.  Every other argument runs the plain
 *   iteration unchanged.
 *
 * Assumptions:
 *   IEEE 754 binary64 arithmetic, each operation rounded separately (no
 *   contraction into fused multiply-add, no wider intermediate format),
 *   gradual underflow (no flush-to-zero, no denormals-are-zero).  Results
 *   quoted in the comments are for round-to-nearest; the code neither sets
 *   nor reads the rounding mode and runs in whatever mode the caller has.
 */

#include "tavo/roots.h"

#include <bit>
#include <cstdint>

/* These would change the bits: contraction and fast-math reassociate or
 * drop roundings, reciprocal math turns x/3 into x*(1/3), finite-math folds
 * the NaN paths, no-signed-zeros loses the +0 of cbrt(-0), and excess
 * precision keeps intermediates wider than binary64.  The build system
 * switches all of them off for this file whatever the caller's flags; these
 * catch builds that bypass it. */
#if defined(__FAST_MATH__)
#error "roots.cpp must not be compiled with -ffast-math"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "roots.cpp must not be compiled with -ffinite-math-only"
#endif
#if defined(__ASSOCIATIVE_MATH__)
#error "roots.cpp must not be compiled with -fassociative-math"
#endif
#if defined(__RECIPROCAL_MATH__)
#error "roots.cpp must not be compiled with -freciprocal-math"
#endif
#if defined(__NO_SIGNED_ZEROS__)
#error "roots.cpp must not be compiled with -fno-signed-zeros"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "roots.cpp needs binary64 evaluation (FLT_EVAL_METHOD == 0)"
#endif

/* The test suite builds this file once more with TAVO_TRACE defined, to
 * follow the estimate pass by pass and to count the work: TAVO_TRACE(kind,
 * n, g) says that n more passes have been made and g is the estimate after
 * them, by a full pass (full), a pass that did not wait for its quotient
 * (fast) or a jump over n exact halvings (jump).  The library defines it
 * away. */
#ifndef TAVO_TRACE
#define TAVO_TRACE(kind, passes, estimate) ((void)0)
#endif

namespace
{

/* Machine epsilon of binary64: relative tolerance of both stop tests. */
constexpr double eps = 0x1p-52;

/* Scaling of tiny cube-root arguments.  Every |a| in [2^-1074, 2^-540)
 * (the widest tiny range, that of downward rounding) maps into [2^-180,
 * 2^354), where the iteration is well clear of both underflow and overflow
 * and needs about 400 passes at most; the exponent 894 is the one that
 * balances the pass counts at the two ends of that range.  Both scalings are
 * exact in every rounding mode: a * 2^894 is a normal number, and the root
 * times 2^-298 lies in [2^-358, 2^-180], also normal. */
constexpr double cbrt_up = 0x1p894;
constexpr double cbrt_down = 0x1p-298;

/* The stop test of both iterations: another pass while |delta| >= g * 2^-52,
 * the latest correction at least one machine epsilon of the estimate.  A
 * NaN in either makes the comparison false and ends the loop. */
bool another_pass(double delta, double cur_guess)
{
	if (delta < 0.0)
		delta = -delta;
	return delta >= cur_guess * eps;
}

/* The cube-root iteration on abs_a > 0 (or NaN, or inf).
 *
 * Far above the root, abs_a / (cur_guess * cur_guess) is below half an ulp
 * of cur_guess, the subtraction returns cur_guess itself, and the pass comes
 * down to cur_guess - cur_guess / 3.  Up to 1200 passes are of that kind.
 * They are run by a loop whose next estimate does not wait for the
 * quotient: it is still computed, but only to confirm, on a branch the CPU
 * predicts, that the subtraction really returns cur_guess.  When it does,
 * the full pass would divide the very same value by 3 and subtract it from
 * the very same cur_guess, so the bits are the pass's in every rounding
 * mode; the first time it does not, the loop hands the pass to the full
 * iteration. */
double cbrt_iterate(double abs_a)
{
	/* Exact: abs_a/8 for abs_a > 1 cannot underflow, abs_a*8 for abs_a
	 * <= 1 cannot overflow. */
	double cur_guess = abs_a > 1.0 ? abs_a * 0.125 : abs_a * 8.0;
	double delta;

	/* One full pass first: a first guess below the root (abs_a < 0.044)
	 * is thrown far above it here, and NaN and inf end here. */
	delta = (cur_guess - abs_a / (cur_guess * cur_guess)) / 3.0;
	cur_guess = cur_guess - delta;
	TAVO_TRACE(full, 1, cur_guess);
	if (!another_pass(delta, cur_guess))
		return cur_guess;

	/* Far above the root.  A NaN quotient compares unequal and leaves;
	 * cur_guess is positive and normal here (it exceeds the root), so
	 * equality means identical bits. */
	for (;;) {
		double quotient = abs_a / (cur_guess * cur_guess);
		if (cur_guess - quotient != cur_guess)
			break;
		delta = cur_guess / 3.0;
		cur_guess = cur_guess - delta;
		TAVO_TRACE(fast, 1, cur_guess);
		if (!another_pass(delta, cur_guess))
			return cur_guess;
	}

	/* Near the root: the full pass. */
	do {
		delta = (cur_guess - abs_a / (cur_guess * cur_guess)) / 3.0;
		cur_guess = cur_guess - delta;
		TAVO_TRACE(full, 1, cur_guess);
	} while (another_pass(delta, cur_guess));
	return cur_guess;
}

/* Binary exponent of a positive finite x: x in [2^e, 2^(e+1)). */
int exponent_of(double x)
{
	/* Subnormals are brought into the normal range first; the scaling by
	 * 2^64 is exact. */
	int bias = 1023;
	if (x < 0x1p-1022) {
		x *= 0x1p64;
		bias += 64;
	}
	return static_cast<int>(std::bit_cast<std::uint64_t>(x) >> 52) - bias;
}

/* 2^k for -1022 <= k <= 1023, exactly. */
double power_of_two(int k)
{
	return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023)
	                             << 52);
}

} // namespace

extern "C" double _TavoCubeRoot(double a)
{
	/* True for +0 and -0; both give +0. */
	if (a == 0.0)
		return 0.0;
	double abs_a = a < 0.0 ? -a : a;
	/* The plain iteration breaks down exactly when the first guess
	 * squared is zero, so that product itself, in the caller's rounding
	 * mode, picks the tiny arguments.  For abs_a > 1 the guess is abs_a/8
	 * instead, but there abs_a*8 squared is at least 64 (or inf), never
	 * zero; a NaN compares unequal. */
	double guess_if_small = abs_a * 8.0;
	double cur_guess;
	if (guess_if_small * guess_if_small == 0.0)
		cur_guess = cbrt_iterate(abs_a * cbrt_up) * cbrt_down;
	else
		cur_guess = cbrt_iterate(abs_a);
	/* The negation applies to a NaN as to any value. */
	return a < 0.0 ? -cur_guess : cur_guess;
}

extern "C" double _TavoSquareRoot(double a)
{
	/* Zero and every negative number give +0; a NaN fails both tests and
	 * runs through the pass. */
	if (a == 0.0 || a < 0.0)
		return 0.0;
	/* Exact for the same reason as the cube root's first guess. */
	double cur_guess = a > 1.0 ? a * 0.25 : a * 4.0;
	double delta;

	/* One full pass: it throws a first guess below the root above it, and
	 * ends NaN and inf. */
	delta = (cur_guess - a / cur_guess) * 0.5;
	cur_guess = cur_guess - delta;
	TAVO_TRACE(full, 1, cur_guess);
	if (!another_pass(delta, cur_guess))
		return cur_guess;

	/*
	 * Far above the root, where q = a / g is negligible against g, a pass
	 * is an exact halving: g - q returns g, times 0.5 is g/2, and g - g/2
	 * is g/2; the stop test then compares g/2 with g/2 * 2^-52 and asks for
	 * another pass.  (Every value is normal and the halvings are exact:
	 * g exceeds the root, which is at least 2^-537.)
	 *
	 * Passes 0 .. n-1 from g are such halvings if the last of them is:
	 * with g_i = g * 2^-i and q_i = fl(a / g_i), the q for which
	 * fl(g_i - q) = g_i form an interval [0, t_i] (or [0, t_i)), in any
	 * rounding mode, and t_i = t_0 * 2^-i because g_i - q lies in the
	 * normal range where rounding commutes with scaling by 2.  q_i grows
	 * with i and t_i shrinks, so q_(n-1) within its interval puts every
	 * earlier q_i within its own.  That one pass is checked with the
	 * arithmetic itself, so the check holds under round-to-nearest and
	 * upward rounding, where a negligible q leaves g unchanged, and
	 * fails (and nothing is skipped) under downward and toward-zero
	 * rounding, where g - q drops to the next double below g.
	 *
	 * n comes from the exponents: g >= 2^eg and a < 2^(ea+1), so q_i <
	 * 2^(ea+1-eg+i), and a quarter ulp of g_i is at least 2^(eg-i-54);
	 * q_i is then negligible for 2i <= 2eg - ea - 55, less one to spare
	 * for the rounding of q_i.  A wrong n would only cost speed: the check
	 * above decides.
	 */
	int last = (2 * exponent_of(cur_guess) - exponent_of(a) - 56) / 2;
	if (last > 0) {
		/* After the first pass g is about 1/8 for tiny a and below
		 * a/2 for large a, so last <= (2*(-3) + 1074 - 56)/2 = 506 and
		 * 2^-last is a normal double. */
		double g_last = cur_guess * power_of_two(-last);
		if (g_last - a / g_last == g_last) {
			cur_guess = g_last * 0.5;
			TAVO_TRACE(jump, last + 1, cur_guess);
		}
	}

	do {
		delta = (cur_guess - a / cur_guess) * 0.5;
		cur_guess = cur_guess - delta;
		TAVO_TRACE(full, 1, cur_guess);
	} while (another_pass(delta, cur_guess));
	return cur_guess;
}
