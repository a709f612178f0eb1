/* SPDX-License-Identifier: MIT */
/* A C99 program using the library as any C caller would: the header as
 * <tavo/roots.h>, the four functions under their plain names.  Exit status
 * 0 when every result has the expected bits. */
#include <tavo/roots.h>

#include <stdio.h>
#include <string.h>

static int same(double x, double y)
{
	return memcmp(&x, &y, sizeof x) == 0;
}

int main(void)
{
	static const struct {
		double (*fn)(double);
		const char *name;
		double arg, want;
	} cases[] = {
	    {_TavoCubeRoot, "_TavoCubeRoot", 27.0, 3.0},
	    {_TavoCubeRoot, "_TavoCubeRoot", -8.0, -2.0},
	    {_TavoCubeRoot, "_TavoCubeRoot", 0x1p-1074, 0x1p-358},
	    {_TavoCubeRoot, "_TavoCubeRoot", -0.0, 0.0},
	    {_TavoSquareRoot, "_TavoSquareRoot", 2.0, 0x1.6a09e667f3bccp+0},
	    {_TavoSquareRoot, "_TavoSquareRoot", -1.0, 0.0},
	};
	/* The array forms, on the same arguments: all of the library's code
	 * is then linked in, kernels and all, which a C link of the static
	 * library must manage with the C compiler alone. */
	enum { n = sizeof cases / sizeof cases[0] };
	double args[n], roots[n];
	int failures = 0;
	for (size_t i = 0; i < n; ++i) {
		double got = cases[i].fn(cases[i].arg);
		if (!same(got, cases[i].want)) {
			printf("%s(%a) = %a, want %a\n", cases[i].name,
			       cases[i].arg, got, cases[i].want);
			++failures;
		}
		args[i] = cases[i].arg;
	}
	for (size_t i = 0; i < n; ++i) {
		void (*array)(size_t, const double *, double *) =
		    cases[i].fn == _TavoCubeRoot ? _TavoCubeRootArray
		                                 : _TavoSquareRootArray;
		array(n, args, roots);
		if (!same(roots[i], cases[i].want)) {
			printf("%sArray: element %a = %a, want %a\n",
			       cases[i].name, cases[i].arg, roots[i],
			       cases[i].want);
			++failures;
		}
	}
	printf("%s\n", failures ? "FAILED" : "ok");
	return failures != 0;
}
