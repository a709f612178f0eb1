// SPDX-License-Identifier: MIT
// The root iteration transcribed as plainly as it is described: no
// shortcuts, every operation in the order written.  The library must match
// it bit for bit (any NaN matching any NaN), in every rounding mode.
#ifndef TAVO_SUPPORT_REFERENCE_H
#define TAVO_SUPPORT_REFERENCE_H

#include <vector>

namespace ref
{

struct Run {
	double value;
	long passes; // runs of the loop body
};

// The described iteration, tiny cube-root arguments included (they end in
// NaN after two passes).  With `trail`, the estimate after each pass is
// appended to it.
Run cube_root_iteration(double a, std::vector<double> *trail = nullptr);
Run square_root_iteration(double a, std::vector<double> *trail = nullptr);

// The least passes cube_root_iteration makes, in the current rounding mode,
// on magnitudes of [2^e (1 + t/16), 2^e (1 + (t+1)/16)), 0 <= t < 16: on a
// grid of 256 of them, the cell's last double, and the 129 doubles nearest
// sqrt(2) 2^e that lie in the cell (where the first guess 8x or x/8 is
// nearly the root, at e = -5 and 4, a pass or two); with `samples`, as many
// more drawn from the cell's doubles by a fixed generator.
long least_cube_passes(int e, int t, int samples = 0);

// True when the first guess squared, (8|a|)^2, rounds to zero in the
// current rounding mode: where the described iteration divides by zero and
// ends in NaN, and the library scales instead.
bool cube_root_breaks_down(double a);

// What cube_root runs the iteration on: |a| * 2^894 where it breaks down,
// else a itself.
double cube_root_iterated_argument(double a);

// What the library promises: the iteration, except that where it breaks
// down the magnitude is scaled by 2^894, iterated, scaled back by 2^-298
// and given the argument's sign.
double cube_root(double a);
double square_root(double a);

} // namespace ref

#endif
