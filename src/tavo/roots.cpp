/*
 * _TavoCubeRoot(a), _TavoSquareRoot(a): real cube root and square root of a
 * binary64 double by a fixed Newton iteration; _TavoCubeRootArray and
 * _TavoSquareRootArray: the same for arrays, with the same bits (see the
 * comment before them).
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
 *   contraction into fused multiply-add, no wider intermediate format; the
 *   array kernel's explicit multiply-adds are exact replacements, proved
 *   where they stand),
 *   gradual underflow (no flush-to-zero, no denormals-are-zero).  Results
 *   quoted in the comments are for round-to-nearest; the code neither sets
 *   nor reads the rounding mode and runs in whatever mode the caller has.
 */

#include "tavo/roots.h"

#include <algorithm>
#include <bit>
#include <cstddef>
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
 * (fast) or a jump over n exact halvings (jump); in the arrays, blind passes
 * found not to be the iteration's (recheck), and the argument and the
 * estimate of a cube root entering the full passes (lockstep, twice).  The
 * library defines it away. */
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

/* What g - q rounds to for a positive normal g and a positive q far below
 * an ulp of g: g itself in round-to-nearest and upward, the double below g
 * downward and toward zero.  This says which, from the arithmetic rather than
 * the environment.  The scalar shortcuts check every prediction made with
 * it; the arrays' blind passes also pick their division by 3 by it. */
bool negligible_rounds_down()
{
	/* Read at run time, so no compiler can fold the difference in the
	 * rounding mode it assumes. */
	volatile double negligible = 0x1p-60;
	return 1.0 - negligible != 1.0;
}

/* The double below a positive normal g when negligible_rounds_down(): the
 * exact g - 2^-1074 lies strictly between it and g. */
double below(double g)
{
	return g - 0x1p-1074;
}

/* Far above the root, abs_a / (cur_guess * cur_guess) is negligible against
 * cur_guess: the subtraction returns cur_guess itself (or the double below
 * it, when the rounding goes down), and the pass comes down to
 * cur_guess - that / 3.  Up to 1200 passes are of that kind.  This loop runs
 * them without waiting for the quotient: it is still computed, but only to
 * confirm, on a branch the CPU predicts, that the subtraction really returns
 * the predicted value.  When it does, the full pass would divide the very
 * same value by 3 and subtract it from the very same cur_guess, so the bits
 * are the pass's in every rounding mode; the first time it does not, the
 * loop leaves the pass to the full iteration.  True when the stop test ended
 * the iteration here.  cur_guess is positive and normal (it exceeds the
 * root), so equality means identical bits; a NaN quotient compares unequal. */
template <bool rounds_down>
bool cbrt_far_passes(double abs_a, double &cur_guess)
{
	for (;;) {
		double quotient = abs_a / (cur_guess * cur_guess);
		double negligible = rounds_down ? below(cur_guess) : cur_guess;
		if (cur_guess - quotient != negligible)
			return false;
		double delta = negligible / 3.0;
		cur_guess = cur_guess - delta;
		TAVO_TRACE(fast, 1, cur_guess);
		if (!another_pass(delta, cur_guess))
			return true;
	}
}

/* The cube-root iteration on abs_a > 0 (or NaN, or inf). */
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

	/* A quotient that underflows to zero leaves g - q at g in every mode
	 * (so for tiny abs_a, whose first pass throws the estimate up to about
	 * 1/(192 abs_a), the first far passes are of that kind whatever the
	 * rounding); after it, one that is positive but negligible leaves it
	 * at g or, when the rounding goes down, at the double below.  Each
	 * loop leaves cur_guess as its last confirmed pass made it. */
	if (cbrt_far_passes<false>(abs_a, cur_guess))
		return cur_guess;
	if (negligible_rounds_down() && cbrt_far_passes<true>(abs_a, cur_guess))
		return cur_guess;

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

/* x is the double below the positive normal g, checked on the bits. */
bool is_below(double x, double g)
{
	return std::bit_cast<std::uint64_t>(x) ==
	       std::bit_cast<std::uint64_t>(g) - 1;
}

/* The estimate after n downward far passes of the square root from a
 * positive normal g (see _TavoSquareRoot): each takes M * 2^k to
 * (M+1) * 2^(k-1), which on the bit pattern is a step of 2^52 - 1 down
 * (the exponent field one less, the significand field one more; at
 * M+1 = 2^53 the carry into the exponent field makes the power of two
 * 2^(k+52) exactly), and from a power of two on each halves, a step of
 * 2^52. */
double downward_passes(double g, int passes)
{
	constexpr std::uint64_t step = 1ull << 52;
	std::uint64_t b = std::bit_cast<std::uint64_t>(g);
	std::uint64_t n = static_cast<std::uint64_t>(passes);
	std::uint64_t fraction = b & (step - 1);
	if (fraction != 0) {
		std::uint64_t to_power = step - fraction;
		if (n < to_power)
			return std::bit_cast<double>(b - n * (step - 1));
		b -= to_power * (step - 1);
		n -= to_power;
	}
	return std::bit_cast<double>(b - n * step);
}

/* The square root's first pass and its jump over the far passes, for a > 0
 * (or NaN, or inf): true when the stop test already ended the iteration.
 * The full passes that remain are the caller's. */
bool sqrt_start(double a, double &cur_guess)
{
	/* Exact for the same reason as the cube root's first guess. */
	cur_guess = a > 1.0 ? a * 0.25 : a * 4.0;
	double delta;

	/* One full pass: it throws a first guess below the root above it, and
	 * ends NaN and inf. */
	delta = (cur_guess - a / cur_guess) * 0.5;
	cur_guess = cur_guess - delta;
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
	 * form on the bit pattern (downward_passes).  Passes 0 .. n-1 are of
	 * this kind if the first and the last are: each needs 0 < q_i <=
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
	 * above decides.
	 */
	int last = (2 * exponent_of(cur_guess) - exponent_of(a) - 56) / 2;
	if (last > 0 && !negligible_rounds_down()) {
		/* After the first pass g is about 1/8 for tiny a and below
		 * a/2 for large a, so last <= (2*(-3) + 1074 - 56)/2 = 506 and
		 * 2^-last is a normal double. */
		double g_last = cur_guess * power_of_two(-last);
		if (g_last - a / g_last == g_last) {
			cur_guess = g_last * 0.5;
			TAVO_TRACE(jump, last + 1, cur_guess);
		}
	} else if (last > 0) {
		/* Every estimate of the run exceeds the root, so all are
		 * normal. */
		double g_last = downward_passes(cur_guess, last);
		if (is_below(cur_guess - a / cur_guess, cur_guess) &&
		    is_below(g_last - a / g_last, g_last)) {
			cur_guess = downward_passes(g_last, 1);
			TAVO_TRACE(jump, last + 1, cur_guess);
		}
	}
	return false;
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
	double cur_guess, delta;
	if (sqrt_start(a, cur_guess))
		return cur_guess;
	do {
		delta = (cur_guess - a / cur_guess) * 0.5;
		cur_guess = cur_guess - delta;
		TAVO_TRACE(full, 1, cur_guess);
	} while (another_pass(delta, cur_guess));
	return cur_guess;
}

/*
 * Arrays: _TavoCubeRootArray(n, a, root), _TavoSquareRootArray(n, a, root).
 *
 * root[i] gets the bits the scalar function returns for a[i] in the same
 * rounding mode.  A single call is a chain of dependent divisions that
 * keeps one divider waiting on its own previous pass; an array lets many
 * elements' passes run side by side.  Elements are taken in chunks of
 * `chunk`, whose state lives on the stack (under 20 KB).
 *
 * Per element, in scalar code: the special arguments (zero, negative for
 * the square root, NaN, inf, and for the cube root a subnormal argument
 * left unscaled) get the scalar function itself; the others get the
 * scalar function's first pass (and the square root its jump over the far
 * passes), except near 1, where nothing would be skipped and the lanes
 * make the first pass too.  (The vector kernel's square root makes the
 * first pass and the jump in its lanes too, see Avx2::square_roots.)
 * Then:
 *
 * Cube root, far passes.  The second pass's quotient is computed as the
 * iteration would, and when it is negligible (g - q is g, or the double
 * below g when the rounding goes down) the following passes, up to an
 * estimate N from the exponents of g and x, are run "blind": g - p(g)/3
 * with p(g) the predicted g - q, never computing a quotient.  They are the
 * iteration's passes if the pass after them is a far pass of the same kind,
 * and that one is checked with the arithmetic itself: the quotients never
 * fall, and grow strictly where they are positive and g^2 is finite (each
 * estimate is below two thirds of the one before, so the quotient more than
 * doubles); the q for which g - q rounds to p(g) form an interval ([0, t],
 * or (0, t] when rounding down, t the gap below g or half of it, or just
 * {0} when rounding down with p(g) = g) whose bound never grows as g falls;
 * so the last quotient within its interval, and the first (checked before),
 * put every one between within its own (to nearest, a quotient at t itself
 * could round either way, but only the last one can be that large).
 * Rounding down, a run whose quotients underflow to zero may be followed by
 * a second run whose quotients are positive.  Their stop tests all ask for
 * another pass (the correction, about g/3, dwarfs g * 2^-52).  If the check
 * fails, the element starts over in scalar code: slower, same bits.  The
 * elements with blind passes are sorted by N, so that the lanes run side by
 * side need about the same number.
 *
 * Full passes: lanes in lockstep, each doing exactly the scalar pass's
 * operations, in the same order and rounding mode, until its own stop test
 * ends it; a finished lane keeps its estimate.
 *
 * The kernels: a portable one (plain C++ over groups of lanes, which the
 * compiler may vectorise) and, on x86-64 processors with AVX2 and FMA, one
 * with 256-bit vectors.  Every operation is the scalar one, lane by lane,
 * except that the vector kernel divides by 3 with multiply-adds whose
 * result is the divide's, proved below (two ways: one for any sign, one
 * for the positive numbers of the blind passes).
 */

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TAVO_HAVE_AVX2_KERNEL 1
#include <immintrin.h>
#endif

namespace
{

constexpr std::size_t chunk = 512;

/* Elements a vector kernel takes at a time when they need no other work. */
constexpr std::size_t wide_block = 32;

/* Lanes run side by side by the portable kernel: independent chains for
 * the processor's out-of-order core. */
constexpr std::size_t lanes = 8;

/* Blind passes a job may be given: more than any element needs (about
 * 1200), and a bound for the sort of the jobs by their count. */
constexpr int max_blind = 2047;

/* One element's iteration, as far as the scalar code took it. */
struct Job {
	double x;            /* what the iteration runs on */
	double g;            /* the estimate */
	std::int16_t blind;  /* blind passes to make; -1 once finished */
	std::uint16_t index; /* in the chunk */
	bool down;           /* their g - q is the double below g */
	bool scaled;         /* a tiny cube-root argument, scaled by 2^894 */
	bool negative;
};

/* Portable kernel: the blind passes of the jobs listed in `order` (by
 * decreasing count), and full passes until each stop test ends them. */
struct Portable {
	static constexpr bool streams_square_roots = false;

	static bool near_one_block(const double *, double *)
	{
		return false;
	}

	static void blind(Job *jobs, const std::uint16_t *order, std::size_t n,
	                  bool)
	{
		for (std::size_t first = 0; first < n; first += lanes) {
			std::size_t m = std::min(lanes, n - first);
			const std::uint16_t *o = order + first;
			for (int step = 0; step < jobs[o[0]].blind; ++step)
				for (std::size_t l = 0; l < m; ++l) {
					Job &j = jobs[o[l]];
					if (step >= j.blind)
						continue;
					double p = j.down ? below(j.g) : j.g;
					j.g = j.g - p / 3.0;
				}
		}
	}

	template <bool cube>
	static void full(Job *jobs, const std::uint16_t *order, std::size_t n)
	{
		for (std::size_t first = 0; first < n; first += lanes) {
			std::size_t m = std::min(lanes, n - first);
			const std::uint16_t *o = order + first;
			/* The group's lanes in local arrays, all `lanes` of
			 * them (absent ones idle), so that the rounds below are
			 * plain loops over arrays.  A finished job keeps its
			 * estimate. */
			double g[lanes], x[lanes];
			bool going[lanes];
			for (std::size_t l = 0; l < lanes; ++l) {
				const Job &j = jobs[o[l < m ? l : 0]];
				g[l] = j.g;
				x[l] = j.x;
				going[l] = l < m && j.blind >= 0;
			}
			/* Every lane computes a pass each round and keeps it
			 * only while it is going: no branch on a lane's state.
			 */
			for (bool any = true; any;) {
				for (std::size_t l = 0; l < lanes; ++l) {
					double delta;
					if (cube)
						delta = (g[l] -
						         x[l] / (g[l] * g[l])) /
						        3.0;
					else
						delta =
						    (g[l] - x[l] / g[l]) * 0.5;
					double next = g[l] - delta;
					/* The stop test of another_pass. */
					bool more =
					    __builtin_fabs(delta) >= next * eps;
					g[l] = going[l] ? next : g[l];
					going[l] = going[l] & more;
				}
				any = false;
				for (std::size_t l = 0; l < lanes; ++l)
					any |= going[l];
			}
			for (std::size_t l = 0; l < m; ++l)
				jobs[o[l]].g = g[l];
		}
	}
};

#ifdef TAVO_HAVE_AVX2_KERNEL
/* AVX2 kernel: the same passes, four lanes to a vector, eight vectors at a
 * time, enough to cover a pass's latency.
 *
 * The cube root's division by 3 runs without a divide, on the multiply-add
 * units.  With c = RU(1/3) = (1 + 2^-53)/3, q0 = fl(d * c),
 * r = fma(-3, q0, d) and q = fma(r, c, q0), q is fl(d / 3) in every
 * rounding mode, for d normal with |d| < 2^1021 (as every pass's d is here:
 * a difference of two numbers above 2^-358, hence 0 or above 2^-410, and
 * below the estimate in size, or, in a first pass from a guess below the
 * root, which the lanes make only for arguments in [2^-20, 2^35), below
 * the quotient, at most 2^14); d = 0 gives a zero, perhaps of the other sign,
 * which no pass can tell from the divide's: g - (+-0) is g and |0| fails the
 * stop test alike.  Each operation's result negates when its operands do and
 * the mode is mirrored, so take d > 0, and let u be the ulp of d/3.
 * - d * c exceeds d/3 by less than u, so |q0 - d/3| < 2u.  d lies in a
 *   binade at least twice as high as d/3, so d is a multiple of 2u, and
 *   q0 one of u: r = d - 3 q0 is a multiple of u below 6u in size, which
 *   the fma gives exactly.
 * - q0 + r c = d/3 + r (c - 1/3) = d/3 + r 2^-53 / 3, which is within
 *   2^-52 u of d/3, and q is its rounding.
 * - d/3 = (2k/3) u for an integer k.  If 3 does not divide k, d/3 lies at
 *   least u/3 from every double and u/6 from every midpoint between two
 *   (|2k - 3j| / 3 and |4k - 6j - 3| / 6 are at least that), so q rounds
 *   as d/3 does.  If 3 divides k, d/3 is a double: to nearest q is it;
 *   upward q0 = RU(d c) > d/3, so r < 0 and q = RU(just below d/3) = d/3;
 *   downward and toward zero q0 = RD(d c) = d/3 (d c lies in
 *   [d/3, d/3 + u)), r = 0 and q = q0.
 * The test suite also compares it with the divide on windows of
 * consecutive doubles in every mode. */
constexpr std::size_t vectors = 8;
constexpr std::size_t wide = 4 * vectors;
static_assert(wide == wide_block);

/*
 * Blind passes divide a positive d (the estimate g, or the double below
 * it), and there one multiply and one multiply-add do: with hi = RN(1/3) =
 * 0x1.5555555555555p-2, 1/3 - hi = 2^-54/3 exactly, and a low word lo near
 * 2^-54/3, v = d*hi + fl(d*lo) and q = fl(v) in one multiply-add.  q is
 * fl(d/3) in the current mode for d in [2^-966, 2^1024) (so d*lo is normal;
 * blind passes divide estimates above 2^-358), given a low word chosen by
 * the mode:
 * - u, the ulp of d/3, exceeds d * 2^-53 / 3, so u/6 > d * 2^-58; as
 *   above, d/3 is a double or lies at least u/3 from every double and u/6
 *   from every midpoint.  So a v within d * 2^-58 of d/3 rounds as d/3
 *   does to nearest; upward as well if v <= d/3 (no double lies in
 *   [v, d/3), and an exact d/3 is reached from below); downward and toward
 *   zero (d > 0) if v >= d/3.
 * - v - d/3 = (fl(d*lo) - d*lo) + d*(lo - 2^-54/3), and the rounding error
 *   of d*lo is below 2^-52 * d*lo < 1.34 * 2^-108 * d, upward not negative,
 *   downward not positive.
 * - lo_up = 0x1.5555555555553p-56 is 2.33 * 2^-108 below 2^-54/3, so
 *   upward v lies in (d/3 - 2.34 * 2^-108 d, d/3), and to nearest within
 *   3.01 * 2^-108 d of d/3;
 *   lo_down = 0x1.5555555555558p-56 is 2.66 * 2^-108 above it, so
 *   downward and toward zero v lies in (d/3, d/3 + 2.67 * 2^-108 d).
 * The mode is told by negligible_rounds_down(), computed at run time.  The
 * test suite compares this division with the divide too, on windows of
 * consecutive doubles in every mode.
 */
constexpr double third_hi = 0x1.5555555555555p-2;
constexpr double third_lo_up = 0x1.5555555555553p-56;
constexpr double third_lo_down = 0x1.5555555555558p-56;

/* Vectors run side by side by the blind passes: a pass is four dependent
 * operations, a dozen vectors cover their latency. */
constexpr std::size_t blind_vectors = 12;
constexpr std::size_t blind_wide = 4 * blind_vectors;

struct Avx2 {
	/* d / 3, as the divide rounds it (see above). */
	__attribute__((target("avx2,fma"))) static __m256d third(__m256d d)
	{
		const __m256d c = _mm256_set1_pd(0x1.5555555555556p-2);
		__m256d q0 = _mm256_mul_pd(d, c);
		__m256d r = _mm256_fmadd_pd(_mm256_set1_pd(-3.0), q0, d);
		return _mm256_fmadd_pd(r, c, q0);
	}

	/* p / 3 for a positive p of a blind pass, lo the low word for the
	 * mode (see above). */
	__attribute__((target("avx2,fma"))) static __m256d
	third_positive(__m256d p, __m256d lo)
	{
		return _mm256_fmadd_pd(p, _mm256_set1_pd(third_hi),
		                       _mm256_mul_pd(p, lo));
	}

	/* Gathers field `f` of up to `wide` jobs, listed in `o`, into
	 * vectors; absent lanes get `fill`. */
	template <class F>
	__attribute__((target("avx2,fma"))) static void
	load(__m256d *v, const Job *jobs, const std::uint16_t *o, std::size_t m,
	     F f, double fill)
	{
		alignas(32) double t[wide];
		for (std::size_t l = 0; l < wide; ++l)
			t[l] = l < m ? f(jobs[o[l]]) : fill;
		for (std::size_t k = 0; k < vectors; ++k)
			v[k] = _mm256_load_pd(t + 4 * k);
	}

	/* The blind passes of the jobs in `order`, sorted by decreasing
	 * count, `blind_wide` lanes at a time.  Every lane makes as many
	 * passes as the first of its group needs, with no mask: a lane past
	 * its own count only makes values nobody reads (all normal: they stay
	 * above 2^-1000, the estimate above 2^-180 falling by 2^-0.6 a pass
	 * for at most 1200 passes).  Each lane's estimate is taken out after
	 * its own count, so the runs between consecutive counts are
	 * unmasked. */
	template <bool rounding_down>
	__attribute__((target("avx2,fma"))) static void
	blind_runs(Job *jobs, const std::uint16_t *order, std::size_t n)
	{
		const __m256d lo =
		    _mm256_set1_pd(rounding_down ? third_lo_down : third_lo_up);
		for (std::size_t first = 0; first < n; first += blind_wide) {
			std::size_t m = std::min(blind_wide, n - first);
			const std::uint16_t *o = order + first;
			/* below(g) is g - 2^-1074 rounding down, and g - 0
			 * is g in every mode. */
			alignas(32) double buf[blind_wide], tail[blind_wide];
			for (std::size_t l = 0; l < blind_wide; ++l) {
				bool in = l < m;
				buf[l] = in ? jobs[o[l]].g : 1.0;
				tail[l] =
				    in && jobs[o[l]].down ? 0x1p-1074 : 0.0;
			}
			__m256d g[blind_vectors];
			for (std::size_t k = 0; k < blind_vectors; ++k)
				g[k] = _mm256_load_pd(buf + 4 * k);
			int done = 0;
			for (std::size_t l = m; l-- > 0;) {
				Job &j = jobs[o[l]];
				if (j.blind > done) {
					for (int s = done; s < j.blind; ++s) {
#pragma GCC unroll 12
						for (std::size_t k = 0;
						     k < blind_vectors; ++k) {
							__m256d p = g[k];
							if (rounding_down)
								p = _mm256_sub_pd(
								    p,
								    _mm256_load_pd(
								        tail +
								        4 * k));
							g[k] = _mm256_sub_pd(
							    g[k],
							    third_positive(p,
							                   lo));
						}
					}
					done = j.blind;
					for (std::size_t k = 0;
					     k < blind_vectors; ++k)
						_mm256_store_pd(buf + 4 * k,
						                g[k]);
				}
				j.g = buf[l];
			}
		}
	}

	static void blind(Job *jobs, const std::uint16_t *order, std::size_t n,
	                  bool rounding_down)
	{
		if (rounding_down)
			blind_runs<true>(jobs, order, n);
		else
			blind_runs<false>(jobs, order, n);
	}

	template <bool cube>
	__attribute__((target("avx2,fma"))) static void
	full(Job *jobs, const std::uint16_t *order, std::size_t n)
	{
		for (std::size_t first = 0; first < n; first += wide) {
			std::size_t m = std::min(wide, n - first);
			const std::uint16_t *o = order + first;
			__m256d g[vectors], x[vectors], going[vectors];
			load(
			    g, jobs, o, m, [](const Job &b) { return b.g; },
			    1.0);
			load(
			    x, jobs, o, m, [](const Job &b) { return b.x; },
			    1.0);
			alignas(32) double t[wide];
			/* A finished job keeps its estimate. */
			for (std::size_t l = 0; l < wide; ++l)
				t[l] =
				    l < m && jobs[o[l]].blind >= 0 ? -1.0 : 0.0;
			for (std::size_t k = 0; k < vectors; ++k)
				going[k] = _mm256_load_pd(t + 4 * k);
			lockstep_passes<cube>(g, x, going, false);
			for (std::size_t k = 0; k < vectors; ++k)
				_mm256_store_pd(t + 4 * k, g[k]);
			for (std::size_t l = 0; l < m; ++l)
				jobs[o[l]].g = t[l];
		}
	}

	/* The square root straight from the arguments to the results,
	 * `wide` at a time: the first pass, the jump over the far passes and
	 * the full passes of _TavoSquareRoot, lane by lane with the scalar
	 * operations (the exponents and the downward closed form on the bit
	 * patterns, in 64-bit integer lanes).  Arguments other than positive
	 * normal numbers run as 1.0 and get the scalar function afterwards. */
	/* A block of `wide` cube roots whose arguments all have magnitudes
	 * in [2^-5, 2^10], straight from the arguments to the results: there
	 * every element needs about a dozen full passes from its first guess
	 * and nothing else.  False, with nothing written, for any other
	 * block. */
	__attribute__((target("avx2,fma"))) static bool
	near_one_block(const double *a, double *root)
	{
		const __m256d sign = _mm256_set1_pd(-0.0);
		const __m256d one = _mm256_set1_pd(1.0);
		__m256d v[vectors], x[vectors], g[vectors], going[vectors];
		int near = 15;
		for (std::size_t k = 0; k < vectors; ++k) {
			v[k] = _mm256_loadu_pd(a + 4 * k);
			x[k] = _mm256_andnot_pd(sign, v[k]);
			near &= _mm256_movemask_pd(_mm256_and_pd(
			    _mm256_cmp_pd(x[k], _mm256_set1_pd(0x1p-5),
			                  _CMP_GE_OQ),
			    _mm256_cmp_pd(x[k], _mm256_set1_pd(0x1p10),
			                  _CMP_LE_OQ)));
		}
		if (near != 15)
			return false;
		for (std::size_t k = 0; k < vectors; ++k) {
			/* The first guess, exact as in the scalar code. */
			g[k] = _mm256_blendv_pd(
			    _mm256_mul_pd(x[k], _mm256_set1_pd(8.0)),
			    _mm256_mul_pd(x[k], _mm256_set1_pd(0.125)),
			    _mm256_cmp_pd(x[k], one, _CMP_GT_OQ));
			going[k] = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
		}
		lockstep_passes<true>(g, x, going, false);
		/* The root takes the argument's sign, as the negation gives
		 * it. */
		for (std::size_t k = 0; k < vectors; ++k)
			_mm256_storeu_pd(
			    root + 4 * k,
			    _mm256_or_pd(g[k], _mm256_and_pd(sign, v[k])));
		return true;
	}

	static constexpr bool streams_square_roots = true;

	__attribute__((target("avx2,fma"))) static void
	square_roots(std::size_t n, const double *a, double *root)
	{
		static_assert(wide <= 32, "one bit a lane in `special`");
		const bool down = negligible_rounds_down();
		const __m256d one = _mm256_set1_pd(1.0);
		for (std::size_t first = 0; first < n; first += wide) {
			std::size_t m = std::min(wide, n - first);
			alignas(32) double in[wide];
			for (std::size_t l = 0; l < wide; ++l)
				in[l] = l < m ? a[first + l] : 1.0;
			__m256d x[vectors], g[vectors], going[vectors];
			std::uint32_t special = 0;
			for (std::size_t k = 0; k < vectors; ++k) {
				__m256d v = _mm256_load_pd(in + 4 * k);
				/* False for zero, negatives, NaN, inf and
				 * subnormals. */
				__m256d ordinary = _mm256_and_pd(
				    _mm256_cmp_pd(v, _mm256_set1_pd(0x1p-1022),
				                  _CMP_GE_OQ),
				    _mm256_cmp_pd(
				        v,
				        _mm256_set1_pd(0x1.fffffffffffffp+1023),
				        _CMP_LE_OQ));
				special |=
				    static_cast<std::uint32_t>(
				        ~_mm256_movemask_pd(ordinary) & 15)
				    << (4 * k);
				x[k] = _mm256_blendv_pd(one, v, ordinary);
				/* The first guess, exact as in the scalar
				 * code. */
				g[k] = _mm256_blendv_pd(
				    _mm256_mul_pd(x[k], _mm256_set1_pd(4.0)),
				    _mm256_mul_pd(x[k], _mm256_set1_pd(0.25)),
				    _mm256_cmp_pd(x[k], one, _CMP_GT_OQ));
				going[k] =
				    _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
			}
			/* The first pass, then the jump where there is one
			 * to make. */
			lockstep_passes<false>(g, x, going, true);
			for (std::size_t k = 0; k < vectors; ++k)
				g[k] = down
				           ? jump_downward(g[k], x[k], going[k])
				           : jump(g[k], x[k], going[k]);
			lockstep_passes<false>(g, x, going, false);
			if (m == wide) {
				for (std::size_t k = 0; k < vectors; ++k)
					_mm256_storeu_pd(root + first + 4 * k,
					                 g[k]);
			} else {
				alignas(32) double out[wide];
				for (std::size_t k = 0; k < vectors; ++k)
					_mm256_store_pd(out + 4 * k, g[k]);
				std::copy(out, out + m, root + first);
			}
			for (; special != 0; special &= special - 1) {
				int l = std::countr_zero(special);
				if (static_cast<std::size_t>(l) < m)
					root[first + l] =
					    _TavoSquareRoot(in[l]);
			}
		}
	}

	/* Full passes on the lanes still going, each lane exactly the scalar
	 * pass, until every stop test has ended them (or just one, `once`);
	 * a lane that has stopped keeps its estimate. */
	template <bool cube>
	__attribute__((target("avx2,fma"))) static void
	lockstep_passes(__m256d *g, const __m256d *x, __m256d *going, bool once)
	{
		const __m256d half = _mm256_set1_pd(0.5);
		const __m256d epsilon = _mm256_set1_pd(eps);
		const __m256d sign = _mm256_set1_pd(-0.0);
		for (;;) {
			int any = 0;
#pragma GCC unroll 8
			for (std::size_t k = 0; k < vectors; ++k) {
				__m256d delta;
				if (cube)
					delta = third(_mm256_sub_pd(
					    g[k], _mm256_div_pd(
					              x[k], _mm256_mul_pd(
					                        g[k], g[k]))));
				else
					delta = _mm256_mul_pd(
					    _mm256_sub_pd(
					        g[k],
					        _mm256_div_pd(x[k], g[k])),
					    half);
				__m256d next = _mm256_sub_pd(g[k], delta);
				g[k] = _mm256_blendv_pd(g[k], next, going[k]);
				/* The stop test: |delta| >= g * 2^-52, false
				 * for a NaN. */
				__m256d more = _mm256_cmp_pd(
				    _mm256_andnot_pd(sign, delta),
				    _mm256_mul_pd(next, epsilon), _CMP_GE_OQ);
				going[k] = _mm256_and_pd(going[k], more);
				any |= _mm256_movemask_pd(going[k]);
			}
			if (!any || once)
				return;
		}
	}

	/* 2e - ea - 56 from the biased exponent fields of the estimate and
	 * the argument, both positive and normal (sqrt_start's `last`, times
	 * two), and the lanes where it asks for a jump: still going, and at
	 * least 2. */
	__attribute__((target("avx2,fma"))) static __m256i
	jump_room(__m256d g, __m256d x, __m256d going, __m256i &last)
	{
		__m256i eg = _mm256_srli_epi64(_mm256_castpd_si256(g), 52);
		__m256i ex = _mm256_srli_epi64(_mm256_castpd_si256(x), 52);
		__m256i twice = _mm256_sub_epi64(
		    _mm256_sub_epi64(_mm256_add_epi64(eg, eg), ex),
		    _mm256_set1_epi64x(1023 + 56));
		__m256i can = _mm256_and_si256(
		    _mm256_castpd_si256(going),
		    _mm256_cmpgt_epi64(twice, _mm256_set1_epi64x(1)));
		/* Lanes without a jump take last = 0. */
		last = _mm256_and_si256(can, _mm256_srli_epi64(twice, 1));
		return can;
	}

	/* sqrt_start's jump, rounding to nearest or upward: `last` halvings
	 * if the last of them is one. */
	__attribute__((target("avx2,fma"))) static __m256d
	jump(__m256d g, __m256d x, __m256d going)
	{
		__m256i last;
		__m256i can = jump_room(g, x, going, last);
		if (_mm256_testz_si256(can, can))
			return g;
		/* 2^-last, exactly: last <= 506. */
		__m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(
		    _mm256_sub_epi64(_mm256_set1_epi64x(1023), last), 52));
		__m256d g_last = _mm256_mul_pd(g, scale);
		__m256d halving = _mm256_cmp_pd(
		    _mm256_sub_pd(g_last, _mm256_div_pd(x, g_last)), g_last,
		    _CMP_EQ_OQ);
		__m256d ok = _mm256_and_pd(_mm256_castsi256_pd(can), halving);
		return _mm256_blendv_pd(
		    g, _mm256_mul_pd(g_last, _mm256_set1_pd(0.5)), ok);
	}

	/* v * (2^52 - 1), modulo 2^64 as in downward_passes. */
	__attribute__((target("avx2,fma"))) static __m256i
	times_step_less_one(__m256i v)
	{
		return _mm256_sub_epi64(_mm256_slli_epi64(v, 52), v);
	}

	/* x is the double below g, lane by lane, on the bits. */
	__attribute__((target("avx2,fma"))) static __m256i is_below(__m256d x,
	                                                            __m256d g)
	{
		return _mm256_cmpeq_epi64(
		    _mm256_castpd_si256(x),
		    _mm256_sub_epi64(_mm256_castpd_si256(g),
		                     _mm256_set1_epi64x(1)));
	}

	/* downward_passes on four bit patterns. */
	__attribute__((target("avx2,fma"))) static __m256i
	downward_passes(__m256i b, __m256i n)
	{
		const __m256i step = _mm256_set1_epi64x(1ll << 52);
		__m256i fraction = _mm256_and_si256(
		    b, _mm256_sub_epi64(step, _mm256_set1_epi64x(1)));
		__m256i to_power = _mm256_sub_epi64(step, fraction);
		__m256i power =
		    _mm256_cmpeq_epi64(fraction, _mm256_setzero_si256());
		/* Short of the power of two: n steps of 2^52 - 1. */
		__m256i before =
		    _mm256_andnot_si256(power, _mm256_cmpgt_epi64(to_power, n));
		__m256i short_of = _mm256_sub_epi64(b, times_step_less_one(n));
		/* Past it (or from it): to the power, then halvings. */
		__m256i to = _mm256_andnot_si256(power, to_power);
		__m256i past = _mm256_sub_epi64(
		    _mm256_sub_epi64(b, times_step_less_one(to)),
		    _mm256_slli_epi64(_mm256_sub_epi64(n, to), 52));
		return _mm256_blendv_epi8(past, short_of, before);
	}

	/* sqrt_start's jump, rounding downward or toward zero: checked at the
	 * first and the last pass of the run. */
	__attribute__((target("avx2,fma"))) static __m256d
	jump_downward(__m256d g, __m256d x, __m256d going)
	{
		__m256i last;
		__m256i can = jump_room(g, x, going, last);
		if (_mm256_testz_si256(can, can))
			return g;
		const __m256i one_pass = _mm256_set1_epi64x(1);
		__m256d g_last = _mm256_castsi256_pd(
		    downward_passes(_mm256_castpd_si256(g), last));
		__m256i ok = _mm256_and_si256(
		    can, _mm256_and_si256(
		             is_below(_mm256_sub_pd(g, _mm256_div_pd(x, g)), g),
		             is_below(_mm256_sub_pd(g_last,
		                                    _mm256_div_pd(x, g_last)),
		                      g_last)));
		__m256d after = _mm256_castsi256_pd(
		    downward_passes(_mm256_castpd_si256(g_last), one_pass));
		return _mm256_blendv_pd(g, after, _mm256_castsi256_pd(ok));
	}
};

bool have_avx2()
{
	return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

/* Rounding down, the passes whose quotient underflows to zero that are left
 * after a run of them (or before one too short to make), one by one: g - 0
 * is g, so each is g - g/3 exactly.  The runs end a few passes early, and
 * 16 passes cover that.  The n jobs listed take their passes in turn, so
 * that their divisions overlap. */
void zero_quotient_passes(Job *jobs, const std::uint16_t *list, std::size_t n)
{
	bool on[chunk];
	std::fill(on, on + n, true);
	for (int k = 0; k < 16; ++k) {
		bool any = false;
		for (std::size_t i = 0; i < n; ++i) {
			if (!on[i])
				continue;
			Job &j = jobs[list[i]];
			double q = j.x / (j.g * j.g);
			on[i] = j.g - q == j.g;
			if (!on[i])
				continue;
			j.g = j.g - j.g / 3.0;
			TAVO_TRACE(full, 1, j.g);
			any = true;
		}
		if (!any)
			return;
	}
}

/* log2(v) * 128 + 1023 * 128 for a positive normal v, from below and
 * within 0.09 * 128 + 1: the exponent and the first seven bits of the
 * significand, read as a fixed-point number (log2(1 + f) >= f, by at most
 * 0.086). */
int log2_128(double v)
{
	return static_cast<int>(std::bit_cast<std::uint64_t>(v) >> 45);
}

/* Plans a job's next run of blind passes from its estimate g: how many, and
 * of which kind, or none (see the comment on the arrays). */
void plan_blind(Job &j, bool down)
{
	for (bool first = true;; first = false) {
		j.blind = 0;
		/* How many passes are surely far: a pass is far while
		 * x/g^3 < 2^-54, as then the quotient lies below g * 2^-54,
		 * under half an ulp of g and under the gap below it; g falls
		 * by 3/2 a pass, 2^1.755 in the cube.  From the fixed-point
		 * logarithms, log2(g^3/x) >= (3 Lg - Lx - 2 * 1023 * 128 - 1)
		 * / 128 - 0.09.  The pass after the run is checked, and one
		 * more is kept in reserve. */
		int room = 3 * log2_128(j.g) - log2_128(j.x) - 2 * 1023 * 128 -
		           1 - 7149;
		int blind = room > 0 ? room / 225 : 0;
		if (blind <= 0)
			return;
		/* Is the next pass a far pass, and of which kind?  The double
		 * below g is one only when the rounding goes down; to nearest
		 * it means a quotient of about an ulp. */
		double d = j.g - j.x / (j.g * j.g);
		if (d == j.g) {
			j.down = false;
			/* Rounding down, g - q is g only for q = 0: the
			 * quotient underflows while g^2 > x * 2^1074 (or g^2
			 * overflows), and the run, checked on the pass after
			 * it, must end before it stops doing so.  g falls by
			 * 2^0.585 a pass, g^2 by 2^1.17.  The bit patterns
			 * read as fixed-point logarithms (seven bits after
			 * the point) give log2(g^2/x) to within 0.1; 0.2 more
			 * are kept in reserve.  When that leaves no run, the
			 * few such passes are made here and the run planned
			 * after them. */
			if (down) {
				int over = 2 * log2_128(j.g) - log2_128(j.x) -
				           (1023 + 1074) * 128 - 38;
				int zero = over > 0 ? over / 150 : 0;
				if (zero <= 0 && first) {
					const std::uint16_t self = 0;
					zero_quotient_passes(&j, &self, 1);
					continue;
				}
				blind = std::min(blind, zero);
			}
		} else if (down && is_below(d, j.g)) {
			j.down = true;
		} else {
			return;
		}
		j.blind =
		    static_cast<std::int16_t>(std::clamp(blind, 0, max_blind));
		return;
	}
}

/* The jobs with blind passes to make, by decreasing count: a radix sort on
 * max_blind - count, two digits of six bits.  Its counters are kept four
 * times over, one copy for each quarter of the list, taken in turn, so that
 * equal counts do not make one long chain of increments in memory.  Returns
 * how many. */
std::size_t blind_order(const Job *jobs, std::size_t m, std::uint16_t *order)
{
	constexpr int bits = 6, buckets = 1 << bits, copies = 4, digits = 2;
	std::uint16_t list[2][chunk], key_of[chunk];
	std::size_t n = 0;
	for (std::size_t k = 0; k < m; ++k) {
		key_of[k] =
		    static_cast<std::uint16_t>(max_blind - jobs[k].blind);
		list[0][n] = static_cast<std::uint16_t>(k);
		n += jobs[k].blind > 0;
	}
	/* Copy c counts the c-th quarter of the list: still a stable sort. */
	const std::size_t part = (n + copies - 1) / copies;
	const std::uint16_t *from = list[0];
	for (int d = 0; d < digits; ++d) {
		std::uint16_t *to = d == digits - 1 ? order : list[1 - d % 2];
		int shift = bits * d;
		auto digit = [&](std::size_t i) {
			return (key_of[from[i]] >> shift) & (buckets - 1);
		};
		std::uint16_t start[buckets][copies] = {};
		for (std::size_t i = 0; i < part; ++i)
			for (std::size_t c = 0; c < copies; ++c)
				if (c * part + i < n)
					++start[digit(c * part + i)][c];
		std::uint16_t sum = 0;
		for (auto &b : start)
			for (auto &c : b) {
				std::uint16_t here = c;
				c = sum;
				sum = static_cast<std::uint16_t>(sum + here);
			}
		for (std::size_t i = 0; i < part; ++i)
			for (std::size_t c = 0; c < copies; ++c)
				if (c * part + i < n) {
					std::size_t e = c * part + i;
					to[start[digit(e)][c]++] = from[e];
				}
		from = to;
	}
	return n;
}

/* About how many full cube-root passes a job has left, in pairs, from
 * log2(g^3/x) (the bit patterns read as fixed-point logarithms, seven bits
 * after the point): the far passes lower it by 1.755, and from an estimate
 * below the root the first pass throws it to about -2 log2(g^3/x) - 4.75.  The
 * full passes take the jobs in this order, so that the lanes run side by side
 * stop at about the same pass. */
int full_passes_left(const Job &j)
{
	int r = 3 * log2_128(j.g) - log2_128(j.x) - 2 * 1023 * 128;
	if (r < 0)
		r = std::max(-2 * r - 608, 0);
	return r / 450;
}

/* Groups of jobs by the work their full passes have left: full_passes_left
 * in classes of two passes, the last one open.  Counted as the jobs are
 * made, four times over, so that a run of equal classes does not make one
 * chain of increments in memory. */
struct Classes {
	static constexpr int count = 16, copies = 4;
	std::uint8_t of[chunk];
	std::uint16_t size[count][copies] = {};

	void add(std::size_t k, int c)
	{
		c = std::min(c, count - 1);
		of[k] = static_cast<std::uint8_t>(c);
		++size[c][k % copies];
	}

	/* All m jobs, in the order the full passes take them: class by class
	 * when the classes spread, as for arguments over many binades (a
	 * tenth of the jobs at least three classes, six passes, above another
	 * tenth), and otherwise in their own order, where a sort would cost
	 * more than it saves. */
	void order(std::size_t m, std::uint16_t *order) const
	{
		std::size_t start[count], sum = 0, low = count, high = 0;
		for (int c = 0; c < count; ++c) {
			std::size_t here = 0;
			for (int i = 0; i < copies; ++i)
				here += size[c][i];
			start[c] = sum;
			sum += here;
			if (10 * sum > m && low == count)
				low = c;
			if (10 * (sum - here) < 9 * m)
				high = c;
		}
		if (high < low + 3) {
			for (std::size_t k = 0; k < m; ++k)
				order[k] = static_cast<std::uint16_t>(k);
			return;
		}
		for (std::size_t k = 0; k < m; ++k)
			order[start[of[k]]++] = static_cast<std::uint16_t>(k);
	}
};

/* The cube root of a chunk of at most `chunk` elements. */
template <class Kernel>
void cbrt_chunk(std::size_t n, const double *a, double *root)
{
	Job jobs[chunk];
	Classes classes;
	std::size_t m = 0;
	bool any_blind = false;
	const bool down = negligible_rounds_down();
	for (std::size_t i = 0; i < n; ++i) {
		/* Blocks near 1 may go straight through, in lanes. */
		while (i % wide_block == 0 && n - i >= wide_block &&
		       Kernel::near_one_block(a + i, root + i))
			i += wide_block;
		if (i == n)
			break;
		double ai = a[i];
		if (ai == 0.0) {
			root[i] = 0.0;
			continue;
		}
		double abs_a = ai < 0.0 ? -ai : ai;
		double guess_if_small = abs_a * 8.0;
		double x = abs_a;
		if (guess_if_small * guess_if_small == 0.0)
			x = abs_a * cbrt_up;
		/* NaN, inf and unscaled subnormals: the scalar function. */
		if (!(x >= 0x1p-1022 && x <= 0x1.fffffffffffffp+1023)) {
			root[i] = _TavoCubeRoot(ai);
			continue;
		}
		double g = x > 1.0 ? x * 0.125 : x * 8.0;
		Job &j = jobs[m++];
		j.x = x;
		j.g = g;
		j.blind = 0;
		j.down = false;
		j.scaled = x != abs_a;
		j.negative = ai < 0.0;
		j.index = static_cast<std::uint16_t>(i);
		/* From 2^-20 to 2^35 the first pass leaves too few far passes
		 * to run blind (about 2 ex - 68 or -4 ex - 80 in the
		 * estimate below), so the full passes make it too. */
		if (x >= 0x1p-20 && x < 0x1p35) {
			classes.add(m - 1, full_passes_left(j));
			continue;
		}
		/* The first pass, as cbrt_iterate makes it. */
		double delta = (g - x / (g * g)) / 3.0;
		g = g - delta;
		j.g = g;
		if (another_pass(delta, g))
			plan_blind(j, down);
		else
			j.blind = -1; /* done */
		any_blind |= j.blind > 0;
		/* Blind passes leave g^3/x near 2^63, some 30 passes. */
		classes.add(m - 1, j.blind > 0 ? Classes::count - 1
		                               : full_passes_left(j));
	}

	/* Blind passes, checked after each run on the pass that follows it.
	 * Rounding down, a run whose quotients underflowed to zero may be
	 * followed by one whose are positive. */
	std::uint16_t order[chunk];
	for (int run = 0; run < 2 && any_blind; ++run) {
		std::size_t blind = blind_order(jobs, m, order);
		if (blind == 0)
			break;
		Kernel::blind(jobs, order, blind, down);
		std::uint16_t bridge[chunk];
		std::size_t bridged = 0;
		for (std::size_t k = 0; k < blind; ++k) {
			Job &j = jobs[order[k]];
			double d = j.g - j.x / (j.g * j.g);
			bool far = j.down ? is_below(d, j.g) : d == j.g;
			if (!far) {
				/* Not the iteration's passes: the element
				 * starts over in scalar code. */
				TAVO_TRACE(recheck, 0, j.g);
				j.g = cbrt_iterate(j.x);
				j.blind = -1;
			} else if (down && !j.down && run == 0) {
				/* The run stopped a little before its quotients
				 * stop underflowing: the rest of them, then the
				 * run whose quotients are positive. */
				bridge[bridged++] = order[k];
			} else {
				j.blind = 0;
			}
		}
		zero_quotient_passes(jobs, bridge, bridged);
		for (std::size_t k = 0; k < bridged; ++k)
			plan_blind(jobs[bridge[k]], down);
	}

	/* Full passes for all but the finished. */
	classes.order(m, order);
	for (std::size_t k = 0; k < m; ++k) {
		if (jobs[k].blind < 0)
			continue;
		TAVO_TRACE(lockstep, 0, jobs[k].x);
		TAVO_TRACE(lockstep, 0, jobs[k].g);
	}
	Kernel::template full<true>(jobs, order, m);
	for (std::size_t k = 0; k < m; ++k) {
		const Job &j = jobs[k];
		double r = j.scaled ? j.g * cbrt_down : j.g;
		root[j.index] = j.negative ? -r : r;
	}
}

/* The square root of a chunk of at most `chunk` elements. */
template <class Kernel>
void sqrt_chunk(std::size_t n, const double *a, double *root)
{
	Job jobs[chunk];
	std::size_t m = 0;
	for (std::size_t i = 0; i < n; ++i) {
		double ai = a[i];
		if (ai == 0.0 || ai < 0.0) {
			root[i] = 0.0;
			continue;
		}
		if (!(ai <= 0x1.fffffffffffffp+1023)) { /* NaN, inf */
			root[i] = _TavoSquareRoot(ai);
			continue;
		}
		/* From 2^-60 up to 2^61 the first pass leaves nothing to jump
		 * (2 eg - ea - 56 is below 2 for its estimate g), so the full
		 * passes make it too. */
		double g = ai > 1.0 ? ai * 0.25 : ai * 4.0;
		if (!(ai >= 0x1p-60 && ai < 0x1p61) && sqrt_start(ai, g)) {
			root[i] = g;
			continue;
		}
		Job &j = jobs[m++];
		j.x = ai;
		j.g = g;
		j.blind = 0; /* going */
		j.index = static_cast<std::uint16_t>(i);
	}
	std::uint16_t order[chunk];
	for (std::size_t k = 0; k < m; ++k)
		order[k] = static_cast<std::uint16_t>(k);
	Kernel::template full<false>(jobs, order, m);
	for (std::size_t k = 0; k < m; ++k)
		root[jobs[k].index] = jobs[k].g;
}

/* Whole arrays, chunk by chunk; each chunk reads its arguments before it
 * writes a result, so root may be a. */
template <class Kernel>
void cbrt_array(std::size_t n, const double *a, double *root)
{
	for (std::size_t i = 0; i < n; i += chunk)
		cbrt_chunk<Kernel>(std::min(chunk, n - i), a + i, root + i);
}

template <class Kernel>
void sqrt_array(std::size_t n, const double *a, double *root)
{
	if constexpr (Kernel::streams_square_roots)
		return Kernel::square_roots(n, a, root);
	for (std::size_t i = 0; i < n; i += chunk)
		sqrt_chunk<Kernel>(std::min(chunk, n - i), a + i, root + i);
}

} // namespace

extern "C" void _TavoCubeRootArray(std::size_t n, const double *a, double *root)
{
#ifdef TAVO_HAVE_AVX2_KERNEL
	if (have_avx2())
		return cbrt_array<Avx2>(n, a, root);
#endif
	cbrt_array<Portable>(n, a, root);
}

extern "C" void _TavoSquareRootArray(std::size_t n, const double *a,
                                     double *root)
{
#ifdef TAVO_HAVE_AVX2_KERNEL
	if (have_avx2())
		return sqrt_array<Avx2>(n, a, root);
#endif
	sqrt_array<Portable>(n, a, root);
}
