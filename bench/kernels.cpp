// The library's source once more, under other names, for the benchmark's
// view of each array kernel on its own (the shared library offers only the
// dispatched one).  Built with the library's options.
#define _TavoCubeRoot bench_TavoCubeRoot
#define _TavoSquareRoot bench_TavoSquareRoot
#define _TavoCubeRootArray bench_TavoCubeRootArray
#define _TavoSquareRootArray bench_TavoSquareRootArray
#include "tavo/roots.cpp"

#include "kernels.h"

namespace tavo_kernels
{

void portable_cube_root(std::size_t n, const double *a, double *root)
{
	cbrt_array<Portable>(n, a, root);
}

void portable_square_root(std::size_t n, const double *a, double *root)
{
	sqrt_array<Portable>(n, a, root);
}

} // namespace tavo_kernels
