// The library's source, built with its trace hook on.
#include "trace.h"

#define TAVO_TRACE(kind, n, estimate)                                          \
	::tavo_trace::step(::tavo_trace::Kind::kind, (n), (estimate))
#include "tavo/roots.cpp"

// Test-only entry points to each array kernel, whatever the processor.
#include "kernels.h"

#ifdef TAVO_HAVE_AVX2_KERNEL
namespace
{

// The vector kernel's divisions by 3 against the divide, on `count`
// consecutive doubles from `first` (same sign), in the current mode: the
// general one, or the one of the blind passes, for positive numbers.
__attribute__((target("avx2,fma"))) long
third_mismatches_avx2(double first, long count, bool positive)
{
	const __m256d lo = _mm256_set1_pd(
	    negligible_rounds_down() ? third_lo_down : third_lo_up);
	std::uint64_t b = std::bit_cast<std::uint64_t>(first);
	const __m256d three = _mm256_set1_pd(3.0);
	long wrong = 0;
	for (long i = 0; i < count; i += 4, b += 4) {
		__m256i bits = _mm256_add_epi64(
		    _mm256_set1_epi64x(static_cast<long long>(b)),
		    _mm256_set_epi64x(3, 2, 1, 0));
		__m256d d = _mm256_castsi256_pd(bits);
		__m256d q =
		    positive ? Avx2::third_positive(d, lo) : Avx2::third(d);
		__m256d want = _mm256_div_pd(d, three);
		__m256i diff = _mm256_xor_si256(_mm256_castpd_si256(q),
		                                _mm256_castpd_si256(want));
		alignas(32) long long t[4];
		_mm256_store_si256(reinterpret_cast<__m256i *>(t), diff);
		for (long long x : t)
			wrong += x != 0;
	}
	return wrong;
}

} // namespace
#endif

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

long third_mismatches(double first, long count, bool positive)
{
#ifdef TAVO_HAVE_AVX2_KERNEL
	return third_mismatches_avx2(first, count, positive);
#else
	(void)first;
	(void)count;
	(void)positive;
	return 0;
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
