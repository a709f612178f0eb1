// SPDX-License-Identifier: MIT
/*
 * The arrays' unit of work: one element's cube- or square-root iteration,
 * as the array frame (chunks.h) hands it to a kernel's stages and the
 * planner (plan.h) plans its far passes.
 */
#ifndef TAVO_JOB_H
#define TAVO_JOB_H

#include <cstdint>

namespace tavo
{

/* One element's iteration, as far as the array code took it.  No default
 * member initializers: a chunk's jobs are not zeroed before use. */
struct Job {
	double x; /* what the iteration runs on (|a|, scaled if tiny) */
	double g; /* the estimate */
	std::int16_t blind; /* blind passes planned for its next run; 0: none */
	std::uint16_t index; /* in the chunk */
	bool done;           /* the stop test has ended it */
	bool lands_below;    /* in its run, g - q is the double below g */
	bool scaled;         /* a tiny argument, scaled by 2^894 */
	bool negative;
};

} // namespace tavo

#endif /* TAVO_JOB_H */
