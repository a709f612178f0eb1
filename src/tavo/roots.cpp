// SPDX-License-Identifier: MIT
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
 *   The words of the iteration (first guesses, pass, stop test, the tiny
 *   rule) are in iteration.h; this file adds the shortcuts over the far
 *   passes, each with the argument that it keeps the bits of every pass it
 *   skips, in every rounding mode.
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
 *   gradual underflow.  Under flush-to-zero or denormals-are-zero the
 *   functions still run, with the bits that arithmetic gives.  Results
 *   quoted in the comments are for round-to-nearest; the code neither sets
 *   nor reads the rounding mode and runs in whatever mode the caller has.
 */

#include "tavo/roots.h"

#include "iteration.h"
#include "scalar.h"

#include <cstdint>

namespace tavo
{
namespace
{

/*
 * Far above the root, x / (g*g) is negligible against g: the subtraction
 * returns g itself (or the double below it, when the rounding goes down),
 * and the pass comes down to g - that / 3.  Up to 1200 passes are of that
 * kind.  This loop runs them without waiting for the quotient: it is still
 * computed, but only to confirm, on a branch the CPU predicts, that the
 * subtraction really returns the predicted value.  When it does, the full
 * pass would divide the very same value by 3 and subtract it from the very
 * same g, so the bits are the pass's in every rounding mode; the first time
 * it does not, the loop leaves the pass to the full iteration.  True when
 * the stop test ended the iteration here.  g is positive and normal (it
 * exceeds the root), so equality means identical bits; a NaN quotient
 * compares unequal.
 */
template <bool rounding_down> bool cbrt_far_passes(double x, double &cur_guess)
{
	for (;;) {
		double quotient = x / (cur_guess * cur_guess);
		double negligible =
		    rounding_down ? below(cur_guess) : cur_guess;
		if (cur_guess - quotient != negligible)
			return false;
		double delta = negligible / 3.0;
		cur_guess = cur_guess - delta;
		TAVO_TRACE(fast, 1, cur_guess);
		if (!another_pass(delta, cur_guess))
			return true;
	}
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
	return static_cast<int>(bits(x) >> 52) - bias;
}

/* 2^k for -1022 <= k <= 1023, exactly. */
double power_of_two(int k)
{
	return from_bits(static_cast<std::uint64_t>(k + 1023) << 52);
}

/*
 * The estimate after n downward far passes of the square root from a
 * positive normal g (see sqrt_start): each takes M * 2^k to
 * (M+1) * 2^(k-1), which on the bit pattern is a step of 2^52 - 1 down
 * (the exponent field one less, the significand field one more; at
 * M+1 = 2^53 the carry into the exponent field makes the power of two
 * 2^(k+52) exactly), and from a power of two on each halves, a step of
 * 2^52.  Vector kernels mirror it in 64-bit integer lanes.
 */
double sqrt_downward_passes(double g, int passes)
{
	constexpr std::uint64_t step = 1ull << 52;
	std::uint64_t b = bits(g);
	std::uint64_t n = static_cast<std::uint64_t>(passes);
	std::uint64_t fraction = b & (step - 1);
	if (fraction != 0) {
		std::uint64_t to_power = step - fraction;
		if (n < to_power)
			return from_bits(b - n * (step - 1));
		b -= to_power * (step - 1);
		n -= to_power;
	}
	return from_bits(b - n * step);
}

} // namespace

double cbrt_iterate(double x)
{
	double cur_guess = cbrt_first_guess(x);

	/* One full pass first: a first guess below the root (x < 0.044) is
	 * thrown far above it here, and NaN and inf end here. */
	double delta = cbrt_pass(x, cur_guess);
	TAVO_TRACE(full, 1, cur_guess);
	if (!another_pass(delta, cur_guess))
		return cur_guess;

	/* A quotient that underflows to zero leaves g - q at g in every mode
	 * (so for tiny x, whose first pass throws the estimate up to about
	 * 1/(192 x), the first far passes are of that kind whatever the
	 * rounding); after it, one that is positive but negligible leaves it
	 * at g or, when the rounding goes down, at the double below.  Each
	 * loop leaves cur_guess as its last confirmed pass made it. */
	if (cbrt_far_passes<false>(x, cur_guess))
		return cur_guess;
	if (rounds_down() && cbrt_far_passes<true>(x, cur_guess))
		return cur_guess;

	/* Near the root: the full pass. */
	do {
		delta = cbrt_pass(x, cur_guess);
		TAVO_TRACE(full, 1, cur_guess);
	} while (another_pass(delta, cur_guess));
	return cur_guess;
}

bool sqrt_start(double a, double &cur_guess)
{
	cur_guess = sqrt_first_guess(a);

	/* One full pass: it throws a first guess below the root above it, and
	 * ends NaN and inf. */
	double delta = sqrt_pass(a, cur_guess);
	TAVO_TRACE(full, 1, cur_guess);
	if (!another_pass(delta, cur_guess))
		return true;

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
	 * arithmetic itself.  It holds under round-to-nearest and upward
	 * rounding, where a negligible q leaves g unchanged; under downward
	 * and toward-zero rounding g - q drops to the double below g instead,
	 * and those passes are jumped as below.
	 *
	 * Downward (and toward zero: g is positive), a negligible q makes
	 * g - q the double below g; times 0.5 is exact, and g - that is exact
	 * too: for g = M * 2^k, M the 53-bit integer significand and g no
	 * power of two, it is (M-1) * 2^k halved and g - (M-1) * 2^(k-1) =
	 * (M+1) * 2^(k-1), a double while M+1 <= 2^53.  From a power of two
	 * 2^p it is 2^(p-1) + 2^(p-54), half an ulp above 2^(p-1), which
	 * rounds down to it: a halving.  So a run of these passes has a closed
	 * form on the bit pattern (sqrt_downward_passes).  Passes 0 .. n-1 are
	 * of this kind if the first and the last are: each needs 0 < q_i <=
	 * g_i - pred(g_i); q_i grows as g_i falls, and the bound, an ulp of
	 * g_i (half of one at a power of two), never grows from one pass to
	 * the next.  The first check gives q_0 > 0 (and that the rounding goes
	 * down), the last the bound for every i.  The same n serves: the
	 * exponent of g_i still falls by one a pass, and the bound is at
	 * least half an ulp, more than the quarter allowed for.
	 *
	 * n comes from the exponents: g >= 2^eg and a < 2^(ea+1), so q_i <
	 * 2^(ea+1-eg+i), and a quarter ulp of g_i is at least 2^(eg-i-54);
	 * q_i is then negligible for 2i <= 2eg - ea - 55, less one to spare
	 * for the rounding of q_i.  A wrong n would only cost speed: the check
	 * below decides.
	 */
	int last = (2 * exponent_of(cur_guess) - exponent_of(a) - 56) / 2;
	if (last <= 0)
		return false;
	/* Only here is the probe computed: a far pass, whose subtraction is
	 * inexact, lies ahead. */
	if (!rounds_down()) {
		/* After the first pass g is about 1/8 for tiny a and below
		 * a/2 for large a, so last <= (2*(-3) + 1074 - 56)/2 = 506 and
		 * 2^-last is a normal double. */
		double g_last = cur_guess * power_of_two(-last);
		if (g_last - a / g_last == g_last) {
			cur_guess = g_last * 0.5;
			TAVO_TRACE(jump, last + 1, cur_guess);
		}
	} else {
		/* Every estimate of the run exceeds the root, so all are
		 * normal. */
		double g_last = sqrt_downward_passes(cur_guess, last);
		if (is_below(cur_guess - a / cur_guess, cur_guess) &&
		    is_below(g_last - a / g_last, g_last)) {
			cur_guess = sqrt_downward_passes(g_last, 1);
			TAVO_TRACE(jump, last + 1, cur_guess);
		}
	}
	return false;
}

} // namespace tavo

extern "C" double _TavoCubeRoot(double a) noexcept
{
	/* True for +0 and -0; both give +0. */
	if (a == 0.0)
		return 0.0;
	double abs_a = a < 0.0 ? -a : a;
	double cur_guess;
	if (tavo::cbrt_is_tiny(abs_a))
		cur_guess = tavo::cbrt_iterate(abs_a * tavo::tiny_scale_up) *
		            tavo::tiny_scale_down;
	else
		cur_guess = tavo::cbrt_iterate(abs_a);
	/* The negation applies to a NaN as to any value. */
	return a < 0.0 ? -cur_guess : cur_guess;
}

extern "C" double _TavoSquareRoot(double a) noexcept
{
	/* Zero and every negative number give +0; a NaN fails both tests and
	 * runs through the pass. */
	if (a == 0.0 || a < 0.0)
		return 0.0;
	double cur_guess, delta;
	if (tavo::sqrt_start(a, cur_guess))
		return cur_guess;
	do {
		delta = tavo::sqrt_pass(a, cur_guess);
		TAVO_TRACE(full, 1, cur_guess);
	} while (tavo::another_pass(delta, cur_guess));
	return cur_guess;
}

/* The same definitions under the hidden names the arrays call (scalar.h). */
extern "C" double _TavoCubeRootLocal(double a) noexcept
    __attribute__((alias("_TavoCubeRoot")));
extern "C" double _TavoSquareRootLocal(double a) noexcept
    __attribute__((alias("_TavoSquareRoot")));
