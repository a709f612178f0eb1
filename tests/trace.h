// Follows the library's estimate pass by pass: the traced build of the
// library calls step() wherever it has made one pass or skipped several.
#ifndef TAVO_TESTS_TRACE_H
#define TAVO_TESTS_TRACE_H

#include <vector>

namespace tavo_trace
{

// How the library got to an estimate: a full pass, a pass that did not
// wait for its quotient, or a jump over a run of far passes; or, in the
// arrays, blind passes found not to be the iteration's and redone, and the
// argument and then the estimate of a cube root entering the full passes.
enum class Kind { full, fast, jump, recheck, lockstep };

struct Step {
	Kind kind;
	long passes;     // passes made so far, skipped ones included
	double estimate; // the estimate after them
};

inline thread_local std::vector<Step> steps;
inline thread_local long passes = 0;

inline void step(Kind kind, long n, double estimate)
{
	passes += n;
	steps.push_back({kind, passes, estimate});
}

inline void reset()
{
	steps.clear();
	passes = 0;
}

} // namespace tavo_trace

#endif
