/* SPDX-License-Identifier: MIT */
/* A program that defines functions of its own under the scalar roots' names.
 * Its definitions come first in the process's symbol lookup, so its own
 * calls by those names reach them; the library's array functions must
 * still give the library's bits, also for the arguments they hand to the
 * scalar code (infinities, NaNs, subnormal square roots).  Prints "ok" and
 * exits 0 when every element has the expected bits. */
#include <tavo/roots.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

double _TavoCubeRoot(double a)
{
	(void)a;
	return 42.0;
}

double _TavoSquareRoot(double a)
{
	(void)a;
	return 42.0;
}

static int same(double x, double y)
{
	/* Any NaN matches a NaN. */
	if (x != x || y != y)
		return x != x && y != y;
	return memcmp(&x, &y, sizeof x) == 0;
}

#define COUNT(t) (sizeof t / sizeof t[0])

int main(void)
{
	const double inf = INFINITY, nan = NAN;
	const double cube_args[] = {inf, -inf, nan, 0x1p-1074, 27.0, -8.0};
	const double cube_want[] = {nan, nan, nan, 0x1p-358, 3.0, -2.0};
	const double square_args[] = {inf,  nan,  0x1p-1074, 0x1p-1050,
	                              -1.0, -inf, 2.0,       0.0};
	const double square_want[] = {
	    nan, nan, 0x1p-537, 0x1p-525, 0.0, 0.0, 0x1.6a09e667f3bccp+0, 0.0};
	double root[8];
	size_t i;
	int failures = 0;

	/* The program's own definitions are what its calls by name reach. */
	if (_TavoCubeRoot(8.0) != 42.0 || _TavoSquareRoot(4.0) != 42.0) {
		printf("the program's own definitions were not called\n");
		return 1;
	}
	_TavoCubeRootArray(COUNT(cube_args), cube_args, root);
	for (i = 0; i < COUNT(cube_args); ++i)
		if (!same(root[i], cube_want[i])) {
			printf(
			    "_TavoCubeRootArray: element %a gave %a, want %a\n",
			    cube_args[i], root[i], cube_want[i]);
			++failures;
		}
	_TavoSquareRootArray(COUNT(square_args), square_args, root);
	for (i = 0; i < COUNT(square_args); ++i)
		if (!same(root[i], square_want[i])) {
			printf("_TavoSquareRootArray: element %a gave %a, want "
			       "%a\n",
			       square_args[i], root[i], square_want[i]);
			++failures;
		}
	printf("%s\n", failures ? "FAILED" : "ok");
	return failures != 0;
}
