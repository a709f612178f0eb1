// SPDX-License-Identifier: MIT
// The array kernels of the library's list and the emulated kernel (the
// AVX-512 kernel's algorithm in plain C++, not in the list, run everywhere),
// for the kernel tests: each a parameter of its own (EachKernel), so that a
// kernel added to the list is tested with no edit and one the processor
// does not run is named as skipped; and those this processor runs.
#ifndef TAVO_TESTS_RUNNABLE_KERNELS_H
#define TAVO_TESTS_RUNNABLE_KERNELS_H

#include "tavo/kernel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tavo_test
{

// Every kernel a test may run: the list's, then the emulated one.
inline std::vector<const tavo::Kernel *> every_kernel()
{
	std::vector<const tavo::Kernel *> v(tavo::kernels().begin(),
	                                    tavo::kernels().end());
	v.push_back(&tavo::emulated_kernel);
	return v;
}

inline std::vector<const tavo::Kernel *> runnable_kernels()
{
	std::vector<const tavo::Kernel *> v;
	for (const tavo::Kernel *k : every_kernel())
		if (k->runs_here())
			v.push_back(k);
	return v;
}

// What a kernel's runs_here asks of the processor, to say why it is not
// run (the portable kernel runs everywhere).
inline std::string lacking(const tavo::Kernel &k)
{
	const std::string name = k.name;
	if (name == "avx512")
		return "the processor lacks AVX-512F (or the system does not "
		       "save its registers)";
	if (name == "avx2")
		return "the processor lacks AVX2, FMA or POPCNT";
	if (name == "neon")
		return "this is not an aarch64 processor";
	if (name == "vsx")
		return "this is not a ppc64le processor";
	if (name == "z13")
		return "the processor lacks the vector facility of the z13 (or "
		       "the architecture is not s390x)";
	if (name == "sse2")
		return "the processor lacks SSE2 (or the architecture is not "
		       "x86)";
	if (name == "emulated")
		return "it is left out of this build (TAVO_EMULATED_KERNEL=OFF)";
	return "the processor or system cannot run it";
}

// A fixture whose parameter is one kernel of the library's list: a test on
// a kernel this processor does not run is skipped, naming the kernel and
// what it lacks, so that the output says what was not tested.
class EachKernel : public testing::TestWithParam<const tavo::Kernel *>
{
      protected:
	void SetUp() override
	{
		if (!k->runs_here())
			GTEST_SKIP() << "kernel " << k->name << ": not run, "
			             << lacking(*k);
	}

	const tavo::Kernel *k = GetParam();
};

} // namespace tavo_test

namespace tavo
{
// A kernel parameter printed by its name, in the test list and in failures.
inline void PrintTo(const Kernel *k, std::ostream *os)
{
	*os << k->name;
}
} // namespace tavo

// The tests of a fixture derived from EachKernel, once for each kernel of
// the list and the emulated one, named after it.
#define TAVO_EVERY_KERNEL(fixture)                                             \
	INSTANTIATE_TEST_SUITE_P(                                              \
	    List, fixture, testing::ValuesIn(tavo_test::every_kernel()),       \
	    [](const testing::TestParamInfo<const tavo::Kernel *> &info) {     \
		    return std::string(info.param->name);                      \
	    })

#endif
