/* SPDX-License-Identifier: MIT */
/* The public header as a caller in any dialect includes it: every
 * declaration used once, so that a declaration a dialect rejects, or a
 * signature it reads differently, fails to compile.  Compiled as C and as
 * C++, each standard from C89 and C++98 on, with warnings as errors. */
#include <tavo/roots.h>

#if TAVO_VERSION < 10100
#error "the array functions came in 1.1"
#endif

double use_every_function(const double *a, double *root, size_t n);

double use_every_function(const double *a, double *root, size_t n)
{
	double (*cbrt_fn)(double) = _TavoCubeRoot;
	double (*sqrt_fn)(double) = _TavoSquareRoot;
	_TavoCubeRootArray(n, a, root);
	_TavoSquareRootArray(n, a, root);
	return cbrt_fn(a[0]) + sqrt_fn(a[0]);
}
