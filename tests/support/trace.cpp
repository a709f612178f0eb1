// SPDX-License-Identifier: MIT
// The trace hook of the traced build, recording into tavo_trace::steps.
#include "trace.h"

namespace tavo::trace
{

void step(Kind kind, long n, double value)
{
	// Pass counts are kept for the steps that make passes; the others
	// carry a number of their own.
	bool makes_passes =
	    kind == Kind::full || kind == Kind::fast || kind == Kind::jump;
	if (makes_passes)
		tavo_trace::passes += n;
	tavo_trace::steps.push_back(
	    {kind, makes_passes ? tavo_trace::passes : n, value});
}

int extra_blind_passes()
{
	return tavo_trace::extra_blind_passes;
}

int extra_sure_passes()
{
	return tavo_trace::extra_sure_passes;
}

} // namespace tavo::trace
