// SPDX-License-Identifier: MIT
// The shared library as its users meet it: loaded at run time by name, and
// called from many threads at once.

#include "arguments.h"
#include "fp_test.h"

#include "tavo/roots.h"

#include <dlfcn.h>

#include <thread>
#include <vector>

namespace
{

using tavo_test::all_modes;
using tavo_test::hex;
using tavo_test::RoundingGuard;
using tavo_test::same_bits;

TEST(SharedLibrary, DlopenFindsPlainNames)
{
	void *lib = dlopen(TAVO_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(lib, nullptr) << dlerror();
	using Fn = double (*)(double);
	auto cbrt = reinterpret_cast<Fn>(dlsym(lib, "_TavoCubeRoot"));
	auto sqrt = reinterpret_cast<Fn>(dlsym(lib, "_TavoSquareRoot"));
	ASSERT_NE(cbrt, nullptr) << dlerror();
	ASSERT_NE(sqrt, nullptr) << dlerror();
	EXPECT_BITS_EQ(cbrt(-27.0), -3.0);
	EXPECT_BITS_EQ(sqrt(0x1p-1074), 0x1p-537);
	// No C++ names: nothing mangled is reachable.
	EXPECT_EQ(dlsym(lib, "_Z13_TavoCubeRootd"), nullptr);
	dlclose(lib);
}

// A shared library linked with fast-math start-up code switches the whole
// process to flush-to-zero and denormals-are-zero when it is loaded, which
// changes the roots of subnormal arguments.  This process has loaded
// libtavo; underflow must still be gradual.
TEST(SharedLibrary, LoadingLeavesUnderflowGradual)
{
	volatile double smallest_normal = 0x1p-1022, smallest = 0x1p-1074;
	// Flush-to-zero turns the subnormal product into 0; denormals-are-zero
	// reads the subnormal operand as 0.
	EXPECT_BITS_EQ(smallest_normal * 0.5, 0x1p-1023);
	EXPECT_BITS_EQ(smallest * 2.0, 0x1p-1073);
	void *lib = dlopen(TAVO_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(lib, nullptr) << dlerror();
	EXPECT_BITS_EQ(smallest_normal * 0.5, 0x1p-1023);
	EXPECT_BITS_EQ(smallest * 2.0, 0x1p-1073);
	dlclose(lib);
	EXPECT_BITS_EQ(_TavoSquareRoot(0x1p-1074), 0x1p-537);
}

// The functions keep no state: many threads, each in a rounding mode of its
// own and starting at a different place in the arguments, get the bits a
// lone caller gets in that mode.
TEST(SharedLibrary, ConcurrentCallersGetSingleThreadedBits)
{
	std::vector<double> args =
	    tavo_args::random_bit_patterns(77, tavo_args::scaled(2000));
	auto more = tavo_args::thin(tavo_args::every_binade(78, 0));
	args.insert(args.end(), more.begin(), more.end());

	const std::size_t modes = std::size(all_modes);
	std::vector<std::vector<double>> want(modes);
	for (std::size_t m = 0; m < modes; ++m) {
		RoundingGuard guard(all_modes[m].mode);
		for (double a : args) {
			want[m].push_back(_TavoCubeRoot(a));
			want[m].push_back(_TavoSquareRoot(a));
		}
	}

	const int threads = 16;
	std::vector<long> mismatches(threads, 0);
	std::vector<std::thread> pool;
	for (int t = 0; t < threads; ++t)
		pool.emplace_back([&, t] {
			std::size_t m = static_cast<std::size_t>(t) % modes;
			RoundingGuard guard(all_modes[m].mode);
			const std::size_t n = args.size();
			for (long round = 0; round < tavo_args::scaled(3, 1);
			     ++round)
				for (std::size_t k = 0; k < n; ++k) {
					std::size_t i = (k + 131 * t) % n;
					if (!same_bits(_TavoCubeRoot(args[i]),
					               want[m][2 * i]) ||
					    !same_bits(_TavoSquareRoot(args[i]),
					               want[m][2 * i + 1]))
						++mismatches[t];
				}
		});
	for (auto &t : pool)
		t.join();
	for (int t = 0; t < threads; ++t)
		EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
