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
 *   cbrt(a) with 0 < |a| < 0x1.6a09e667f3bcdp-541 (the double just above
 *   2^-540.5): the first guess squared, (8|a|)^2, would round to zero and
 *   the iteration would end in inf - inf.  Such arguments are scaled by
 *   2^894, iterated, and the root scaled back by 2^-298, which gives a
 *   finite result of the argument's sign within one ulp of the true root.
 *   From that limit upward the plain iteration runs unchanged.
 *
 * Assumptions:
 *   IEEE 754 binary64 arithmetic, each operation rounded separately (no
 *   contraction into fused multiply-add, no wider intermediate format),
 *   gradual underflow (no flush-to-zero, no denormals-are-zero).  Results
 *   quoted in the comments are for round-to-nearest; the code neither sets
 *   nor reads the rounding mode and runs in whatever mode the caller has.
 */

#include "tavo/roots.h"

/* These would change the bits: contraction and fast-math reassociate or
 * drop roundings, finite-math folds the NaN paths, and excess precision
 * keeps intermediates wider than binary64. */
#if defined(__FAST_MATH__)
#error "roots.cpp must not be compiled with -ffast-math"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "roots.cpp must not be compiled with -ffinite-math-only"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "roots.cpp needs binary64 evaluation (FLT_EVAL_METHOD == 0)"
#endif

namespace {

/* Machine epsilon of binary64: relative tolerance of both stop tests. */
constexpr double eps = 0x1p-52;

/* Below this magnitude the cube root's first guess squared rounds to zero:
 * (8 * 0x1.6a09e667f3bccp-541)^2 = 0x1.fffffffffffffp-1076 < 2^-1075 = half
 * the smallest subnormal, whereas 8 times this limit squares to just above
 * it and rounds up to 2^-1074. */
constexpr double cbrt_tiny = 0x1.6a09e667f3bcdp-541;

/* Scaling of tiny cube-root arguments.  Every |a| in [2^-1074, cbrt_tiny)
 * maps into [2^-180, 2^353.5), where the iteration is well clear of both
 * underflow and overflow and needs at most 404 passes; the exponent 894 is
 * the one that balances the pass counts at the two ends of that range.  Both
 * scalings are exact: a * 2^894 is a normal number, and the root times
 * 2^-298 lies in [2^-358, 2^-180], also normal. */
constexpr double cbrt_up = 0x1p894;
constexpr double cbrt_down = 0x1p-298;

/* The cube-root iteration on x > 0 (or NaN, or inf). */
double cbrt_iterate(double abs_a)
{
	/* Exact: x/8 for x > 1 cannot underflow, x*8 for x <= 1 cannot
	 * overflow. */
	double cur_guess = abs_a > 1.0 ? abs_a * 0.125 : abs_a * 8.0;
	double delta;
	do {
		delta = (cur_guess - abs_a / (cur_guess * cur_guess)) / 3.0;
		cur_guess = cur_guess - delta;
		if (delta < 0.0)
			delta = -delta;
	} while (delta >= cur_guess * eps);
	return cur_guess;
}

} // namespace

extern "C" double _TavoCubeRoot(double a)
{
	/* True for +0 and -0; both give +0. */
	if (a == 0.0)
		return 0.0;
	double abs_a = a < 0.0 ? -a : a;
	double cur_guess;
	if (abs_a < cbrt_tiny)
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
	do {
		delta = (cur_guess - a / cur_guess) * 0.5;
		cur_guess = cur_guess - delta;
		if (delta < 0.0)
			delta = -delta;
	} while (delta >= cur_guess * eps);
	return cur_guess;
}
