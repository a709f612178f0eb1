// SPDX-License-Identifier: MIT
/*
 * The z13 kernel: the lanes' algorithm (lanes.h and the files beside it)
 * in the z13 words (words_z13.h), eight lanes to four 128-bit vectors, with
 * vector masks for the lanes still going: the same algorithm as the
 * AVX-512, AVX2, NEON and VSX kernels', on the same lanes, so everything
 * those take over from the array code, this one takes over too.  Its
 * division by 3 runs on the multiply-add unit, by (A) of third.h in the
 * full passes (by (B) there when rounding to nearest) and by (B) in the
 * blind ones.  Needs the vector facility (z13 on), which Debian's s390x
 * baseline lacks; on other processors, and on other architectures, the
 * kernel says it does not run.
 */

#include "division_by_three.h"
#include "kernel.h"
#include "third.h"
#include "words_z13.h"

#ifdef TAVO_Z13

#include "lanes_kernel.h"

namespace tavo
{
namespace
{

/*
 * Whether the processor has the vector facility (facility bit 129) and
 * the system lets programs use it, asked of the processor itself: stfle,
 * a problem-state instruction of every processor the baseline runs on,
 * stores the facility list, three doublewords of it here (r0 holds their
 * count less one; bits the processor does not report stay 0).  No call
 * and no state, which asking the system (getauxval's HWCAP_S390_VXRS)
 * would take.  Its answer is the system's wherever the system can run
 * vector instructions at all: Linux, from 3.18, enables the vector
 * registers for programs (CR0's vector enablement bit) and saves them
 * with every context whenever the list it reads with this same
 * instruction has bit 129, and a hypervisor that withholds the facility
 * from its guest (z/VM, KVM's CPU models) clears the bit in the list its
 * guest's stfle returns.  What it cannot see is a system that has the
 * facility and declines it: a kernel booted with `novx`, or one older
 * than 3.18, leaves the bit set and the registers disabled, and the
 * first vector instruction then traps.
 */
bool has_vector_facility()
{
	std::uint64_t list[3] = {0, 0, 0};
	__asm__ volatile("lghi %%r0,%[count]\n\t"
	                 "stfle %[list]"
	                 : [list] "+Q"(list)
	                 : [count] "K"(std::size(list) - 1)
	                 : "r0", "cc");
	return (list[2] >> (63 - (129 - 128)) & 1) != 0;
}

using W = Z13Words;

} // namespace

extern const Kernel z13_kernel = lanes::kernel<W>("z13", has_vector_facility);

/* (A) holds from the least normal number on, and (B) from 2^-966, which
 * the kernel test of divisions checks for its blind rows. */
extern const DivisionByThree z13_division_by_three = {
    .thirds = lanes::thirds<W>, .from = least_normal};

} // namespace tavo

#else /* not s390x */

namespace tavo
{
extern const Kernel z13_kernel = absent_kernel("z13");
extern const DivisionByThree z13_division_by_three = {.thirds = nullptr,
                                                      .from = 0.0};
} // namespace tavo

#endif
