// SPDX-License-Identifier: MIT
/*
 * The iteration's vocabulary: the first guesses, one pass of each root, the
 * stop test, the tiny-argument rule, the rounding-direction probe, the bit
 * helpers and the trace hook.  The scalar functions (roots.cpp) are written
 * in these words, and so is every array kernel: a vector kernel's lanes do
 * the same operations in the same order, and say where they mirror which.
 *
 * Internal to the library: nothing here is installed or exported.
 */
#ifndef TAVO_ITERATION_H
#define TAVO_ITERATION_H

#include <bit>
#include <cstdint>

/* These would change the bits: contraction and fast-math reassociate or
 * drop roundings, reciprocal math turns x/3 into x*(1/3), finite-math folds
 * the NaN paths, no-signed-zeros loses the +0 of cbrt(-0), and excess
 * precision keeps intermediates wider than binary64.  The build system
 * switches all of them off for the library whatever the caller's flags;
 * these catch builds that bypass it. */
#if defined(__FAST_MATH__)
#error "the roots must not be compiled with -ffast-math"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "the roots must not be compiled with -ffinite-math-only"
#endif
#if defined(__ASSOCIATIVE_MATH__)
#error "the roots must not be compiled with -fassociative-math"
#endif
#if defined(__RECIPROCAL_MATH__)
#error "the roots must not be compiled with -freciprocal-math"
#endif
#if defined(__NO_SIGNED_ZEROS__)
#error "the roots must not be compiled with -fno-signed-zeros"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "the roots need binary64 evaluation (FLT_EVAL_METHOD == 0)"
#endif

/*
 * The trace hook.  The test suite builds the library once more with
 * TAVO_TRACED defined (a target of its own) and supplies tavo::trace::step,
 * to follow the estimate pass by pass and to count the work:
 * TAVO_TRACE(kind, n, value) says that n more passes have been made and
 * value is the estimate after them, by a full pass (full), a pass that did
 * not wait for its quotient (fast) or a jump over n exact halvings (jump).
 * The arrays also say: blind passes found not to be the iteration's
 * (recheck); the argument and then the estimate of a cube root entering
 * the full passes (lockstep, twice); one round of a group's full passes in
 * lanes, n lanes making a pass, value the lanes of its group (round); a group
 * of lanes started over because a pass it made with no stop test was some
 * lane's last (redo); the passes a group makes with no stop test, n the
 * passes of its lanes holding elements, value the passes each makes
 * (untested); a block near 1 taken whole (near_one); which kernel a
 * call takes, n its place in the list (kernel); the passes planned for a job's
 * blind run, before the run, value its estimate (blind); and n far jobs whose
 * first pass a kernel made in lanes (first_in_lanes).  The library defines it
 * away.
 */
#ifdef TAVO_TRACED
namespace tavo::trace
{
enum class Kind {
	full,
	fast,
	jump,
	recheck,
	lockstep,
	round,
	redo,
	untested,
	near_one,
	kernel,
	blind,
	first_in_lanes
};
void step(Kind kind, long passes, double value);
/* Extra blind passes added to every planned run, to make the plan
 * overshoot and its check fail on purpose. */
int extra_blind_passes();
/* Extra passes added to those a group of lanes surely makes with no stop
 * test, to make them overshoot and the group start over on purpose. */
int extra_sure_passes();
} // namespace tavo::trace
#define TAVO_TRACE(kind, passes, value)                                        \
	::tavo::trace::step(::tavo::trace::Kind::kind, (passes), (value))
#else
#define TAVO_TRACE(kind, passes, value) ((void)0)
#endif

namespace tavo
{

/* Machine epsilon of binary64: relative tolerance of both stop tests. */
inline constexpr double eps = 0x1p-52;

/* The first guesses: x/8 or 8x (cube root, x = |a|), a/4 or 4a (square
 * root), the larger factor when the argument is at most 1.0 (a NaN too).
 * One multiplication by the chosen factor, exact: x/8 for x > 1 cannot
 * underflow, 8x for x <= 1 cannot overflow.  Computing both products and
 * choosing one would give the same value but raise the overflow or
 * underflow of the other, so lanes choose the factor too. */
inline double cbrt_first_guess(double x)
{
	return x * (x > 1.0 ? 0.125 : 8.0);
}

inline double sqrt_first_guess(double a)
{
	return a * (a > 1.0 ? 0.25 : 4.0);
}

/* One pass, each operation rounded on its own in the order written:
 *     cube root:    delta = (g - x/(g*g)) / 3
 *     square root:  delta = (g - a/g) * 0.5
 *     g = g - delta
 * Returns delta, for the stop test. */
inline double cbrt_pass(double x, double &g)
{
	double delta = (g - x / (g * g)) / 3.0;
	g = g - delta;
	return delta;
}

inline double sqrt_pass(double a, double &g)
{
	double delta = (g - a / g) * 0.5;
	g = g - delta;
	return delta;
}

/* The stop test of both iterations: another pass while |delta| >= g * 2^-52,
 * the latest correction at least one machine epsilon of the updated
 * estimate.  A NaN in either makes the comparison false and ends the loop. */
inline bool another_pass(double delta, double g)
{
	/* |delta| by clearing the sign bit, as a branch on the sign would
	 * give it; the builtin is an instruction, not a call. */
	return __builtin_fabs(delta) >= g * eps;
}

/* The tiny-argument rule of the cube root.  The plain iteration breaks
 * down exactly when the first guess squared is zero: the first quotient
 * divides by zero and the second pass computes inf - inf.  So that product
 * itself, in the caller's rounding mode, picks the arguments to scale
 * (0 < x < 0x1.6a09e667f3bcdp-541 to nearest, 0 < x < 2^-540 downward and
 * toward zero, none upward).  For x > 1 the guess is x/8 instead, but there
 * 8x squared is at least 64 (or inf), never zero; a NaN compares unequal. */
inline bool cbrt_is_tiny(double x)
{
	double guess_if_small = x * 8.0;
	return guess_if_small * guess_if_small == 0.0;
}

/* Scaling of tiny cube-root arguments.  Every x in [2^-1074, 2^-540) (the
 * widest tiny range, that of downward rounding) maps into [2^-180, 2^354),
 * where the iteration is well clear of both underflow and overflow and
 * needs about 400 passes at most; the exponent 894 balances the pass counts
 * at the two ends of that range.  Both scalings are exact in every rounding
 * mode: x * 2^894 is a normal number, and the root times 2^-298 lies in
 * [2^-358, 2^-180], also normal.  894 = 3 * 298, so the root scales by the
 * cube root of the argument's factor. */
inline constexpr double tiny_scale_up = 0x1p894;
inline constexpr double tiny_scale_down = 0x1p-298;

/* The rounding-direction probe: whether g - q, for a positive normal g and a
 * positive q far below an ulp of g, is the double below g (downward and
 * toward zero) rather than g itself (to nearest and upward).  Told by the
 * arithmetic, not the environment; its one operation raises inexact, so it
 * is computed only where the scalar function on the element at hand would
 * compute it too, or an inexact operation of its own. */
inline bool rounds_down()
{
	/* Read at run time, so no compiler can fold the difference in the
	 * rounding mode it assumes. */
	volatile double negligible = 0x1p-60;
	return 1.0 - negligible != 1.0;
}

/* Whether the caller rounds to nearest: 1 - 2^-60 and 1 + 2^-60 both give
 * 1 then, and in no other mode.  Told by the arithmetic, as rounds_down()
 * is; its two operations raise inexact, so a kernel asks it only where
 * passes follow, whose division by 3 raises it too. */
inline bool rounds_to_nearest()
{
	volatile double negligible = 0x1p-60;
	return 1.0 - negligible == 1.0 && 1.0 + negligible == 1.0;
}

inline std::uint64_t bits(double x)
{
	return std::bit_cast<std::uint64_t>(x);
}

inline double from_bits(std::uint64_t b)
{
	return std::bit_cast<double>(b);
}

/* The double below a positive normal g, on the bit pattern: no subnormal
 * operand for denormals-are-zero to misread. */
inline double below(double g)
{
	return from_bits(bits(g) - 1);
}

/* x is the double below the positive normal g, checked on the bits. */
inline bool is_below(double x, double g)
{
	return bits(x) == bits(g) - 1;
}

/* The scalar shortcuts (roots.cpp) that the arrays also run on single
 * elements. */

/* The cube-root iteration on x > 0 (or NaN, or inf), every shortcut
 * included: the estimate it ends with. */
double cbrt_iterate(double x);

/* The square root's first pass and its jump over the far passes, for a > 0
 * (or NaN, or inf), from cur_guess = sqrt_first_guess(a): true when the
 * stop test already ended the iteration.  The full passes that remain are
 * the caller's. */
bool sqrt_start(double a, double &cur_guess);

} // namespace tavo

#endif /* TAVO_ITERATION_H */
