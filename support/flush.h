// SPDX-License-Identifier: MIT
// The settings of the floating-point control register that flush subnormal
// numbers to zero, and a guard that runs a block under one of them, for the
// tests and tools that show what the roots give there (the library itself
// never reads or writes the register):
//   - x86 (x86-64, and i686 with the SSE2 unit the build selects): MXCSR's
//     FTZ, subnormal results become zero, and DAZ, subnormal operands are
//     read as zero, each on its own and both;
//   - AArch64: FPCR.FZ, which does both at once for single and double
//     operations, scalar and Advanced SIMD alike, and flushes a result
//     tiny before rounding where FTZ flushes one tiny after it:
//     0x1.ffffffffffffep-1 * 0x1.0000000000001p-1022 is 0 under FZ,
//     0x1p-1022 under FTZ.  Armv8.7's FEAT_AFP adds FPCR.FIZ and AH,
//     which change what is flushed; no CPU qemu 7.2 emulates has it
//     (`-cpu max` neither: HWCAP2_AFP is clear, and FPCR bits 0 to 2 read
//     back as zero), and the settings here leave them alone.
// TAVO_FLUSH_CONTROL is defined where there are such settings; elsewhere
// no_flush_control() says what the processor lacks.
#ifndef TAVO_SUPPORT_FLUSH_H
#define TAVO_SUPPORT_FLUSH_H

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define TAVO_FLUSH_CONTROL "MXCSR"
#elif defined(__aarch64__)
#define TAVO_FLUSH_CONTROL "FPCR"
#endif

namespace tavo_fp
{

struct FlushSetting {
	const char *name;
	std::uint64_t bits; /* ORed into the control register */
};

#if defined(__x86_64__) || defined(__i386__)
inline constexpr FlushSetting flush_settings[] = {
    {"FTZ", 0x8000},     /* MXCSR bit 15 */
    {"DAZ", 0x0040},     /* MXCSR bit 6 */
    {"FTZ+DAZ", 0x8040}, /* both */
};
inline std::uint64_t flush_control()
{
	return _mm_getcsr();
}
inline void set_flush_control(std::uint64_t v)
{
	_mm_setcsr(static_cast<unsigned>(v));
}
#elif defined(__aarch64__)
inline constexpr FlushSetting flush_settings[] = {
    {"FZ", std::uint64_t{1} << 24}, /* FPCR bit 24 */
};
/* MRS and MSR: GCC's __builtin_aarch64_get_fpcr has no clang spelling. */
inline std::uint64_t flush_control()
{
	std::uint64_t v;
	__asm__ __volatile__("mrs %0, fpcr" : "=r"(v) : : "memory");
	return v;
}
inline void set_flush_control(std::uint64_t v)
{
	__asm__ __volatile__("msr fpcr, %0" : : "r"(v) : "memory");
}
#endif

#ifdef TAVO_FLUSH_CONTROL
/* Sets a flush setting for a scope and restores the register as it was. */
class FlushGuard
{
      public:
	explicit FlushGuard(const FlushSetting &s) : saved_(flush_control())
	{
		set_flush_control(saved_ | s.bits);
	}
	~FlushGuard()
	{
		set_flush_control(saved_);
	}
	FlushGuard(const FlushGuard &) = delete;
	FlushGuard &operator=(const FlushGuard &) = delete;

      private:
	std::uint64_t saved_;
};
#else
/* Why there is no setting here. */
inline const char *no_flush_control()
{
#if defined(__powerpc__) || defined(__powerpc64__)
	return "POWER has no architected flush-to-zero control: FPSCR.NI "
	       "(non-IEEE mode) leaves what it does to the implementation "
	       "(under qemu-ppc64le neither the FPU's nor VSX's double "
	       "results are flushed with it set), and VSCR.NJ is VMX's, "
	       "whose vector floats are single precision";
#elif defined(__s390x__) || defined(__s390__)
	return "s390x's FPC holds the exception masks and flags, the "
	       "data-exception code and the rounding modes: no flush-to-zero "
	       "control";
#elif defined(__riscv)
	return "RISC-V's fcsr holds only the rounding mode (frm) and the "
	       "accrued flags (fflags): no flush-to-zero control";
#else
	return "no flush-to-zero control known to these tests on this "
	       "processor";
#endif
}

#endif

} // namespace tavo_fp

#endif
