// SPDX-License-Identifier: MIT
// The four IEEE rounding modes under the names the tools take on their
// command lines.
#ifndef TAVO_TOOLS_ROUNDING_MODES_H
#define TAVO_TOOLS_ROUNDING_MODES_H

#include <cfenv>

namespace tavo_tools
{

struct Mode {
	const char *name;
	int mode;
};

inline constexpr Mode modes[] = {{"nearest", FE_TONEAREST},
                                 {"upward", FE_UPWARD},
                                 {"downward", FE_DOWNWARD},
                                 {"towardzero", FE_TOWARDZERO}};

} // namespace tavo_tools

#endif
