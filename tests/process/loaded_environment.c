/* SPDX-License-Identifier: MIT */
/* Loading the shared library leaves the process's floating-point
 * environment as it was: gradual underflow on.  A library linked with
 * -ffast-math, -funsafe-math-optimizations or -Ofast gets the compiler's
 * start-up code (crtfastmath.o), which switches flush-to-zero and
 * denormals-are-zero on (x86's MXCSR, AArch64's FPCR.FZ) for every process
 * that loads it, before main; this program, linked as the project's own
 * targets are (without that code), checks on entry that the least
 * subnormal number doubles to the next one (by its bits), which either
 * setting makes 0, then that the library answers.  Prints "ok". */
#include <tavo/roots.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
	volatile double least = 0x1p-1074, two = 2.0;
	double twice = least * two;
	/* By its bits: denormals-are-zero would read a subnormal operand
	 * of the comparison as 0 too. */
	uint64_t b;
	memcpy(&b, &twice, sizeof b);
	if (b != 2) {
		printf("2 * 2^-1074 gave the bits %#llx: flush-to-zero or "
		       "denormals-are-zero was on before main\n",
		       (unsigned long long)b);
		return 1;
	}
	if (_TavoCubeRoot(8.0) != 2.0) {
		printf("the cube root of 8 is not 2\n");
		return 1;
	}
	printf("ok\n");
	return 0;
}
