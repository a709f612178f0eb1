// SPDX-License-Identifier: MIT
/*
 * The SSE2 kernel: the lanes' algorithm (lanes.h and the files beside it)
 * in the SSE2 words (words_sse2.h), eight lanes to four 128-bit vectors,
 * with vector masks for the lanes still going: the same algorithm as the
 * AVX-512 and AVX2 kernels', on the same lanes, so everything those take
 * over from the array code, this one takes over too.  SSE2 has no
 * multiply-add, so its division by 3 is the divide itself, the scalar
 * pass's own operation (no DivisionByThree to check).  Every x86-64
 * processor has SSE2; on i686 the processor is asked, and on other
 * architectures the kernel says it does not run.
 */

#include "kernel.h"
#include "words_sse2.h"

#ifdef TAVO_SSE2

#include "lanes_kernel.h"

namespace tavo
{
namespace
{

bool has_sse2()
{
#if defined(__x86_64__)
	return true;
#else
	return __builtin_cpu_supports("sse2");
#endif
}

using W = Sse2Words;

} // namespace

extern const Kernel sse2_kernel = lanes::kernel<W>("sse2", has_sse2);

} // namespace tavo

#else /* no SSE2 on this architecture */

namespace tavo
{
extern const Kernel sse2_kernel = absent_kernel("sse2");
} // namespace tavo

#endif
