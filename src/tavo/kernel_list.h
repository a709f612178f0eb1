// SPDX-License-Identifier: MIT
/*
 * The kernels the array functions choose from, best first: the first that
 * the processor runs takes the call.  Each name here is the lanes'
 * algorithm in the words of words_<name>.h, made by the build from
 * kernel.cpp.in; the last, portable (plain C++), runs everywhere.  The x86
 * kernels, the AArch64, POWER and z/Architecture ones never run on the same
 * processor, so their order among themselves does not matter.
 *
 * Adding a kernel: its words header and its name here (CMakeLists.txt
 * reads the names from this file).
 */
#ifndef TAVO_KERNEL_LIST_H
#define TAVO_KERNEL_LIST_H

#define TAVO_KERNELS(X)                                                        \
	X(avx512) X(avx2) X(sse2) X(neon) X(vsx) X(z13) X(portable)

/* Made the same way, outside the list: the emulated words (the AVX-512
 * kernel's algorithm in plain C++), which the tests and the benchmark run
 * on every machine and the libraries do not ship. */
#define TAVO_TEST_KERNELS(X) X(emulated)

#endif /* TAVO_KERNEL_LIST_H */
