/*
 * Real cube root and square root of a binary64 double by a fixed Newton
 * iteration.  The results are those of the iteration, bit for bit, whatever
 * compiler or flags built the library; see roots.cpp for the method and the
 * table of special results.
 *
 * This header is valid C99 and C++.
 */
#ifndef TAVO_ROOTS_H
#define TAVO_ROOTS_H

/* The library is built with hidden visibility; only what carries TAVO_API
 * is exported.  On the consumer side the attribute is harmless. */
#if defined(__GNUC__) || defined(__clang__)
#define TAVO_API __attribute__((visibility("default")))
#else
#define TAVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Real cube root: negative for negative a, +0.0 for both zeros, NaN for
 * infinite and NaN arguments. */
TAVO_API double _TavoCubeRoot(double a);

/* Square root: +0.0 for both zeros and every negative a (-inf included),
 * NaN for +inf and NaN arguments. */
TAVO_API double _TavoSquareRoot(double a);

#ifdef __cplusplus
}
#endif

#endif /* TAVO_ROOTS_H */
