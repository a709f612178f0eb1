// SPDX-License-Identifier: MIT
// Follows the library's estimate pass by pass: the traced build of the
// library (TAVO_TRACED) calls tavo::trace::step wherever it has made one
// pass or skipped several, and support/trace.cpp records the steps here.
#ifndef TAVO_TESTS_TRACE_H
#define TAVO_TESTS_TRACE_H

#include "tavo/iteration.h"

#include <vector>

namespace tavo_trace
{

// How the library got to an estimate (see the hook in iteration.h).
using Kind = tavo::trace::Kind;

struct Step {
	Kind kind;
	long passes;  // passes made so far, skipped ones included
	double value; // the estimate after them, or what the kind says
};

inline thread_local std::vector<Step> steps;
inline thread_local long passes = 0;

// Blind passes the traced planner adds to every run, and passes the
// traced kernels add to those a group surely makes untested (0: none).
inline thread_local int extra_blind_passes = 0;
inline thread_local int extra_sure_passes = 0;

inline void reset()
{
	steps.clear();
	passes = 0;
}

// How many steps of the kind were recorded.
inline long count(Kind kind)
{
	long c = 0;
	for (const Step &s : steps)
		c += s.kind == kind;
	return c;
}

} // namespace tavo_trace

#endif
