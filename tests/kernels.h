// The array kernels of the traced build one by one, so that the tests can
// check the portable kernel on a processor that would dispatch to the
// vector one.
#ifndef TAVO_TESTS_KERNELS_H
#define TAVO_TESTS_KERNELS_H

#include <cstddef>

namespace tavo_kernels
{

void portable_cube_root(std::size_t n, const double *a, double *root);
void portable_square_root(std::size_t n, const double *a, double *root);
bool have_vector_kernel(); // this processor runs the AVX2 kernel
void vector_cube_root(std::size_t n, const double *a, double *root);
void vector_square_root(std::size_t n, const double *a, double *root);

// How many of `count` consecutive doubles from `first` the vector kernel's
// division by 3 rounds otherwise than the divide, in the current mode (0
// where there is no vector kernel): the general division, or with
// `positive` the blind passes' division of a positive number.
long third_mismatches(double first, long count, bool positive);

} // namespace tavo_kernels

#endif
