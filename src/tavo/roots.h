/* SPDX-License-Identifier: MIT */
/*
 * Real cube root and square root of a binary64 double by a fixed Newton
 * iteration.  The results are those of the iteration, bit for bit, whatever
 * compiler or flags built the library.
 *
 * The iteration: the first guess is |a|/8 (cube root) or a/4 (square root)
 * when the argument exceeds 1, else 8 or 4 times it; each pass computes
 * delta = (g - |a|/(g*g)) / 3 or delta = (g - a/g) * 0.5, each operation
 * rounded on its own, and g = g - delta; passes go on while
 * |delta| >= g * 2^-52.  The special results are stated with each function.
 *
 * All four functions run in the caller's rounding mode and never change
 * it or clear its exception flags.
 *
 * This header is valid C89 and every later C, and C++98 and every later
 * C++.
 */
#ifndef TAVO_ROOTS_H
#define TAVO_ROOTS_H

/* This header's release; TAVO_VERSION compares as one number
 * (10000 * major + 100 * minor + patch).  1.0 had the scalar functions, 1.1
 * added the array forms. */
#define TAVO_VERSION_MAJOR 1
#define TAVO_VERSION_MINOR 1
#define TAVO_VERSION_PATCH 0
#define TAVO_VERSION                                                           \
	(TAVO_VERSION_MAJOR * 10000 + TAVO_VERSION_MINOR * 100 +               \
	 TAVO_VERSION_PATCH)

/* The library is built with hidden visibility; only what carries TAVO_API
 * is exported.  On the consumer side the attribute is harmless. */
#if defined(__GNUC__) || defined(__clang__)
#define TAVO_API __attribute__((visibility("default")))
#else
#define TAVO_API
#endif

/* The functions cannot throw: noexcept from C++11 on, an empty throw()
 * list before it (C++17 deprecates that form and C++20 removes it, so it
 * is never used there).  They are not declared const or
 * pure (__attribute__((const))): their result depends on the caller's
 * rounding mode, which a compiler could not see, and might then reuse a
 * result computed in another mode. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define TAVO_NOEXCEPT noexcept
#elif defined(__cplusplus)
#define TAVO_NOEXCEPT throw()
#else
#define TAVO_NOEXCEPT
#endif

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Real cube root: negative for negative a, +0.0 for both zeros, NaN for
 * infinite and NaN arguments, finite for every finite a in every rounding
 * mode.  Where the iteration's first guess squared, (8|a|)^2, rounds to zero
 * (0 < |a| < 0x1.6a09e667f3bcdp-541 in round-to-nearest, 0 < |a| < 0x1p-540
 * downward and toward zero, never upward) the plain iteration would end in
 * NaN; there the argument is scaled by 2^894, iterated, and the root scaled
 * back by 2^-298, within one ulp of the true root. */
TAVO_API double _TavoCubeRoot(double a) TAVO_NOEXCEPT;

/* Square root: +0.0 for both zeros and every negative a (-inf included),
 * NaN for +inf and NaN arguments, finite for every finite a. */
TAVO_API double _TavoSquareRoot(double a) TAVO_NOEXCEPT;

/* The same for arrays: root[i] gets exactly the bits _TavoCubeRoot(a[i])
 * or _TavoSquareRoot(a[i]) returns in the caller's rounding mode, for every
 * i < n, only sooner (many elements' passes run side by side).  root may be
 * a itself; other overlaps are not allowed.  With n == 0 nothing is read or
 * written and the pointers may be null.  Pure like the scalar functions: no
 * allocation, no state, no locks; for each element they raise only the
 * exception flags the scalar function raises on it.  Stack: at most 20 KB a
 * call, at most 4 KB when n <= 64. */
TAVO_API void _TavoCubeRootArray(size_t n, const double *a,
                                 double *root) TAVO_NOEXCEPT;
TAVO_API void _TavoSquareRootArray(size_t n, const double *a,
                                   double *root) TAVO_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* TAVO_ROOTS_H */
