// The root iteration transcribed as plainly as it is described: no
// shortcuts, every operation in the order written.  The library must match
// it bit for bit (any NaN matching any NaN), in every rounding mode.
#ifndef TAVO_TESTS_REFERENCE_H
#define TAVO_TESTS_REFERENCE_H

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

// Magnitudes below this get the tiny-argument treatment in cube_root.
inline constexpr double cube_root_tiny = 0x1.6a09e667f3bcdp-541;

// What cube_root runs the iteration on: |a| * 2^894 for nonzero a of
// magnitude below cube_root_tiny, else a itself.
double cube_root_iterated_argument(double a);

// What the library promises: the iteration, with cube-root arguments of
// magnitude below 0x1.6a09e667f3bcdp-541 scaled by 2^894, iterated and
// scaled back by 2^-298.
double cube_root(double a);
double square_root(double a);

} // namespace ref

#endif
