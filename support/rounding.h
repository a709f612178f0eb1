// SPDX-License-Identifier: MIT
// The bits of a double, the four rounding modes, and a guard that runs a
// block in one of them.
#ifndef TAVO_SUPPORT_ROUNDING_H
#define TAVO_SUPPORT_ROUNDING_H

#include <bit>
#include <cfenv>
#include <cstdint>

namespace tavo_fp
{

inline std::uint64_t bits(double x)
{
	return std::bit_cast<std::uint64_t>(x);
}

struct Mode {
	int mode;
	const char *name;
};

inline constexpr Mode all_modes[] = {
    {FE_TONEAREST, "to-nearest"},
    {FE_UPWARD, "upward"},
    {FE_DOWNWARD, "downward"},
    {FE_TOWARDZERO, "toward-zero"},
};

// Sets the rounding mode for a scope and restores the previous one, so that
// a failing assertion cannot leak a mode into later tests.
class RoundingGuard
{
      public:
	explicit RoundingGuard(int mode) : saved_(std::fegetround())
	{
		std::fesetround(mode);
	}
	~RoundingGuard()
	{
		std::fesetround(saved_);
	}
	RoundingGuard(const RoundingGuard &) = delete;
	RoundingGuard &operator=(const RoundingGuard &) = delete;

      private:
	int saved_;
};

} // namespace tavo_fp

#endif
