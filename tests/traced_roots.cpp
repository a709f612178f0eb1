// The library's source, built with its trace hook on.
#include "trace.h"

#define TAVO_TRACE(kind, n, estimate)                                          \
	::tavo_trace::step(::tavo_trace::Kind::kind, (n), (estimate))
#include "tavo/roots.cpp"

// Test-only entry points to each array kernel, whatever the processor.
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

bool have_vector_kernel()
{
#ifdef TAVO_HAVE_AVX2_KERNEL
	return have_avx2();
#else
	return false;
#endif
}

void vector_cube_root(std::size_t n, const double *a, double *root)
{
#ifdef TAVO_HAVE_AVX2_KERNEL
	cbrt_array<Avx2>(n, a, root);
#else
	cbrt_array<Portable>(n, a, root);
#endif
}

void vector_square_root(std::size_t n, const double *a, double *root)
{
#ifdef TAVO_HAVE_AVX2_KERNEL
	sqrt_array<Avx2>(n, a, root);
#else
	sqrt_array<Portable>(n, a, root);
#endif
}

} // namespace tavo_kernels
