// SPDX-License-Identifier: MIT
// Every array kernel of the list that this processor runs, each on its own
// (the others are skipped, saying what they need), against the
// scalar functions: the same bits in every rounding mode, at every length,
// across chunk boundaries, in place; no exception flag that the scalar
// calls would not raise; the same bits under flush-to-zero and
// denormals-are-zero; a bounded stack.  A kernel added to the list is
// tested here with no edit.

#include "arguments.h"
#include "array_corpus.h"
#include "flush.h"
#include "fp_test.h"
#include "runnable_kernels.h"

#include "tavo/chunks.h"
#include "tavo/iteration.h"
#include "tavo/job.h"
#include "tavo/kernel.h"
#include "tavo/kernel_parts.h"
#include "tavo/plan.h"
#include "tavo/roots.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace
{

using tavo_test::hex;
using tavo_test::in_every_mode;
using tavo_test::Mode;
using tavo_test::same_bits;

// One root: the scalar function and the array function on a kernel.
struct Root {
	const char *name;
	double (*scalar)(double);
	void (*array)(const tavo::Kernel &, std::size_t, const double *,
	              double *);
};

const Root roots[] = {
    {"cbrt", _TavoCubeRoot, tavo::cube_roots},
    {"sqrt", _TavoSquareRoot, tavo::square_roots},
};

// got[i] against the scalar function of args[i], in the current mode;
// reports up to 10 differences and returns how many there were.
long expect_scalar_bits(const tavo::Kernel &k, const Root &r,
                        const double *args, const double *got, std::size_t n)
{
	long failures = 0;
	for (std::size_t i = 0; i < n; ++i) {
		double want = r.scalar(args[i]);
		if (!same_bits(got[i], want) && failures++ < 10)
			ADD_FAILURE() << k.name << " " << r.name << "[" << i
			              << "](" << hex(args[i]) << ") is "
			              << hex(got[i]) << ", the scalar function "
			              << "gives " << hex(want);
	}
	return failures;
}

// Each kernel of the list is a parameter of the tests below; one this
// processor does not run is skipped, by name.
class Kernels : public tavo_test::EachKernel
{
};
TAVO_EVERY_KERNEL(Kernels);

// Exactly n doubles on the heap, so that AddressSanitizer sees any read or
// write past either end.
std::unique_ptr<double[]> exactly(const std::vector<double> &v)
{
	std::unique_ptr<double[]> p(new double[v.size()]);
	std::copy(v.begin(), v.end(), p.get());
	return p;
}

TEST_P(Kernels, ScalarBitsInEveryMode)
{
	const std::vector<double> args = tavo_args::array_corpus(99);
	in_every_mode([&](const Mode &) {
		for (const Root &r : roots) {
			auto in = exactly(args);
			std::vector<double> out(args.size());
			r.array(*k, args.size(), in.get(), out.data());
			EXPECT_EQ(expect_scalar_bits(*k, r, args.data(),
			                             out.data(), args.size()),
			          0)
			    << k->name << " " << r.name;
		}
	});
}

// Lengths around the vector blocks (32) and the chunks (64 for short
// arrays, 512), in place and not, on arrays that vector kernels take in
// blocks near 1 and on mixed ones: an element handled twice, or one past a
// chunk's end, shows up in place.
TEST_P(Kernels, ChunkBoundariesInPlaceAndOut)
{
	std::mt19937_64 rng(5);
	std::uniform_real_distribution<double> near(std::log(0.5),
	                                            std::log(2.0));
	const std::vector<double> mixed = tavo_args::array_corpus(11);
	const struct {
		const char *name;
		double (*make)(std::size_t i, std::mt19937_64 &rng,
		               std::uniform_real_distribution<double> &near,
		               const std::vector<double> &mixed);
	} fills[] = {
	    {"all 2.0", [](std::size_t, std::mt19937_64 &,
	                   std::uniform_real_distribution<double> &,
	                   const std::vector<double> &) { return 2.0; }},
	    {"[0.5, 2]",
	     [](std::size_t, std::mt19937_64 &g,
	        std::uniform_real_distribution<double> &u,
	        const std::vector<double> &) { return std::exp(u(g)); }},
	    {"mixed",
	     [](std::size_t i, std::mt19937_64 &,
	        std::uniform_real_distribution<double> &,
	        const std::vector<double> &m) {
		     return m[(i * 7919) % m.size()];
	     }},
	    // One positive argument in eight, the rest negative: a kernel
	    // that packs the positive ones takes a single lane of each
	    // vector, eight vectors to a vector's worth.
	    {"a positive in eight",
	     [](std::size_t i, std::mt19937_64 &g,
	        std::uniform_real_distribution<double> &u,
	        const std::vector<double> &) {
		     double x = std::exp(u(g));
		     return i % 8 == 5 ? x : -x;
	     }},
	};
	const std::size_t lengths[] = {31,  32,  33,  63,  64,   65,
	                               511, 512, 513, 543, 1024, 1500};
	in_every_mode([&](const Mode &) {
		for (const auto &f : fills)
			for (std::size_t n : lengths)
				for (const Root &r : roots) {
					std::vector<double> args(n);
					for (std::size_t i = 0; i < n; ++i)
						args[i] =
						    f.make(i, rng, near, mixed);
					SCOPED_TRACE(
					    std::string(f.name) +
					    ", n = " + std::to_string(n));
					auto in = exactly(args);
					auto out = exactly(args);
					r.array(*k, n, in.get(), out.get());
					EXPECT_EQ(expect_scalar_bits(
					              *k, r, args.data(),
					              out.get(), n),
					          0)
					    << "out of place";
					r.array(*k, n, in.get(), in.get());
					EXPECT_EQ(expect_scalar_bits(
					              *k, r, args.data(),
					              in.get(), n),
					          0)
					    << "in place";
				}
	});
}

// Every length up to a few blocks at every alignment of a double within a
// vector.  The buffer ends with the array, and the elements before it hold
// 1.5, which lies near 1 (a block test could take it) and is no root of
// itself, so a write before the array shows.
TEST_P(Kernels, EveryLengthAndAlignment)
{
	const std::vector<double> corpus = tavo_args::array_corpus(7);
	const double guard = 1.5;
	in_every_mode([&](const Mode &) {
		for (const Root &r : roots)
			for (std::size_t n = 0; n <= 300; ++n) {
				std::size_t offset = n % 4;
				std::vector<double> args(
				    corpus.begin() +
				        static_cast<long>(n * 7 % 1000),
				    corpus.begin() +
				        static_cast<long>(n * 7 % 1000 + n));
				std::vector<double> buf(offset, guard);
				buf.insert(buf.end(), args.begin(), args.end());
				auto in = exactly(buf);
				auto out = exactly(
				    std::vector<double>(buf.size(), guard));
				r.array(*k, n, in.get() + offset,
				        out.get() + offset);
				SCOPED_TRACE("n = " + std::to_string(n));
				EXPECT_EQ(expect_scalar_bits(*k, r, args.data(),
				                             out.get() + offset,
				                             n),
				          0);
				for (std::size_t i = 0; i < offset; ++i)
					EXPECT_BITS_EQ(out[i], guard);
			}
	});
}

TEST_P(Kernels, EmptyArrayTouchesNothing)
{
	for (const Root &r : roots) {
		r.array(*k, 0, nullptr, nullptr);
		double x = 8.0, y = -1.0;
		r.array(*k, 0, &x, &y);
		EXPECT_BITS_EQ(y, -1.0) << k->name << " " << r.name;
	}
}

// To nearest and upward the plan's count alone says that the pass after it
// is a far pass (the array code checks no quotient there): whenever
// plan_blind gives a job a run, that pass's g - x/(g*g) is g itself.  The
// jobs are made as the array code makes them, from 64 arguments in every
// binade, and include the shortest runs, where the count's bound is
// tightest.
TEST(Plan, CountAloneMakesThePassAfterItFarToNearestAndUpward)
{
	std::mt19937_64 rng(tavo_args::seed());
	std::vector<double> args;
	for (int e = -1074; e <= 1023; ++e)
		for (int i = 0; i < 64; ++i)
			args.push_back(std::ldexp(
			    1.0 + static_cast<double>(rng() >> 12) * 0x1p-52,
			    e));
	for (int mode : {FE_TONEAREST, FE_UPWARD}) {
		tavo_test::RoundingGuard guard(mode);
		long runs = 0, shortest = 0, wrong = 0;
		for (double a : args) {
			double x =
			    tavo::cbrt_is_tiny(a) ? a * tavo::tiny_scale_up : a;
			if (!(x >= tavo::least_normal &&
			      x <= tavo::greatest_finite))
				continue;
			tavo::Job j = {.x = x,
			               .g = tavo::cbrt_first_guess(x),
			               .blind = 0,
			               .index = 0,
			               .done = false,
			               .lands_below = false,
			               .scaled = false,
			               .negative = false};
			if (!tavo::another_pass(tavo::cbrt_pass(x, j.g), j.g))
				continue;
			tavo::Direction direction;
			tavo::plan_blind(j, direction);
			if (j.blind <= 0)
				continue;
			++runs;
			shortest += j.blind == 1;
			double next = j.g - j.x / (j.g * j.g);
			if (!same_bits(next, j.g) && wrong++ < 10)
				ADD_FAILURE()
				    << "mode " << mode << ", a = " << hex(a)
				    << ": after a plan of " << j.blind
				    << " passes, g - x/(g*g) is " << hex(next)
				    << ", g " << hex(j.g);
		}
		EXPECT_EQ(wrong, 0);
		EXPECT_GT(runs, 50000);
		EXPECT_GT(shortest, 50);
	}
}

// The kernels' division by 3 without a divide, against the divide, on every
// double of windows at the ends and middle of binades across the range the
// kernels use (and beyond, to the subnormals and the top binade), of both
// signs: 2^16 doubles a window.  The blind passes' division, for positive
// numbers from 2^-966 up, meets it on the windows of that range, with the
// low word of the direction that rounds_down() tells.  A kernel's division
// may hold from a least magnitude on (AVX-512's two-operation division from
// 2^-966, where every pass's dividend lies); smaller windows are its own
// to skip.
TEST_P(Kernels, DivisionByThreeIsTheDivide)
{
	const long window = 1 << 16;
	std::vector<double> starts;
	for (int e : {-1074, -1022, -1000, -969, -966, -600, -410, -300, -60,
	              -1, 0, 1, 2, 52, 300, 600, 1000, 1020, 1023}) {
		starts.push_back(std::ldexp(1.0, e)); // start of the binade
		if (e > -1074) {
			starts.push_back(std::ldexp(1.5, e)); // middle
			// the last `window` doubles below 2^(e+1)
			starts.push_back(
			    std::bit_cast<double>(std::bit_cast<std::uint64_t>(
			                              std::ldexp(1.0, e + 1)) -
			                          window));
		}
	}
	const tavo::KernelParts &third = tavo::parts_of(*k);
	if (!third.thirds)
		GTEST_SKIP()
		    << "kernel " << k->name << " divides by 3 with the divide";
	{
		in_every_mode([&](const Mode &) {
			const bool down = tavo::rounds_down();
			std::vector<double> d(window), q(window);
			for (bool blind : {false, true})
				for (double s : starts)
					for (double sign : {1.0, -1.0}) {
						if (s < third.thirds_from ||
						    (blind && (sign < 0 ||
						               s < 0x1p-966)))
							continue;
						std::uint64_t b = std::bit_cast<
						    std::uint64_t>(sign * s);
						for (long i = 0; i < window;
						     ++i)
							d[i] = std::bit_cast<
							    double>(b + i);
						third.thirds(d.size(), d.data(),
						             q.data(), blind,
						             down);
						long wrong = 0;
						for (long i = 0; i < window;
						     ++i)
							wrong += !same_bits(
							    q[i], d[i] / 3.0);
						EXPECT_EQ(wrong, 0)
						    << k->name
						    << (blind ? " blind" : "")
						    << " from "
						    << hex(sign * s);
					}
		});
	}
}

// Exception flags.  The union of the flags the scalar calls raise on the
// elements, against those one array call raises, for arguments that raise
// few flags of their own (zeros, negatives, infinities, NaNs, exact roots)
// and those that raise overflow or underflow somewhere (the largest
// numbers, subnormal and tiny ones), alone, in pairs, and amid ordinary
// values at several lengths.  16 less two ulps has a square root whose one
// pass is exact (a/4, then 4 exactly, then 4 - 2^-51), and a pass more,
// which the iteration does not make, would not be.
const double flag_rows[] = {0.0,
                            -0.0,
                            -1.0,
                            HUGE_VAL,
                            -HUGE_VAL,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::signaling_NaN(),
                            DBL_MAX,
                            0x1p1022,
                            0x1.8p1022,
                            0x1.122675890c736p-1022,
                            0x1p-1022,
                            0x1p-1074,
                            1.0,
                            27.0,
                            16.0,
                            0x1.ffffffffffffep+3,
                            0x1p-4,
                            0x1p-600,
                            1e300};

int flags_of(const std::function<void()> &f)
{
	std::feclearexcept(FE_ALL_EXCEPT);
	f();
	return std::fetestexcept(FE_ALL_EXCEPT);
}

std::string flag_names(int f)
{
	std::string s;
	const struct {
		int flag;
		const char *name;
	} names[] = {{FE_INEXACT, "inexact"},
	             {FE_UNDERFLOW, "underflow"},
	             {FE_OVERFLOW, "overflow"},
	             {FE_DIVBYZERO, "divide-by-zero"},
	             {FE_INVALID, "invalid"}};
	for (const auto &n : names)
		if (f & n.flag)
			s += std::string(s.empty() ? "" : " ") + n.name;
	return s.empty() ? "none" : s;
}

void expect_no_extra_flags(const tavo::Kernel &k, const Root &r,
                           const std::vector<double> &args)
{
	auto in = exactly(args);
	std::vector<double> out(args.size());
	int scalar = flags_of([&] {
		for (double a : args) {
			volatile double v = r.scalar(a);
			(void)v;
		}
	});
	int array =
	    flags_of([&] { r.array(k, args.size(), in.get(), out.data()); });
	EXPECT_EQ(array & ~scalar, 0)
	    << k.name << " " << r.name << " on " << args.size()
	    << " elements from " << hex(args[0]) << ": the array raises "
	    << flag_names(array) << ", the scalar calls " << flag_names(scalar);
}

TEST_P(Kernels, NoExceptionFlagTheScalarCallsWouldNotRaise)
{
	std::vector<std::vector<double>> cases;
	for (double a : flag_rows) {
		cases.push_back({a});
		for (double b : flag_rows)
			cases.push_back({a, b});
		// Amid values with no exact root, which raise inexact alone.
		for (std::size_t n : {5, 32, 33, 64, 65, 600}) {
			std::vector<double> v(n, 2.0);
			v[n / 2] = a;
			cases.push_back(v);
			cases.push_back(std::vector<double>(n, a));
		}
	}
	in_every_mode([&](const Mode &) {
		for (const Root &r : roots)
			for (const auto &c : cases)
				expect_no_extra_flags(*k, r, c);
	});
}

// Whether f runs to its end in a child process with traps on for `traps`
// (used on x86-64 alone; the stack helpers below are not under ASan).
[[maybe_unused]] bool survives(int traps, const std::function<void()> &f)
{
	pid_t pid = fork();
	if (pid == 0) {
		std::feclearexcept(FE_ALL_EXCEPT);
		feenableexcept(traps);
		f();
		_exit(0);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A caller with traps on survives any array whose scalar calls it survives.
TEST_P(Kernels, TrapsKillNoCallerTheScalarCallsSpare)
{
#if !defined(__x86_64__)
	GTEST_SKIP() << "traps are tested on x86-64";
#else
	const int traps[] = {FE_OVERFLOW, FE_UNDERFLOW, FE_INVALID,
	                     FE_DIVBYZERO};
	for (const Root &r : roots)
		for (double a : flag_rows)
			for (int t : traps)
				for (std::size_t n : {1, 40}) {
					std::vector<double> v(n, 2.0);
					v[0] = a;
					bool scalar = survives(t, [&] {
						for (double x : v) {
							volatile double y =
							    r.scalar(x);
							(void)y;
						}
					});
					if (!scalar)
						continue;
					std::vector<double> out(n);
					EXPECT_TRUE(survives(
					    t,
					    [&] {
						    r.array(*k, n, v.data(),
						            out.data());
					    }))
					    << k->name << " " << r.name << "("
					    << hex(a) << ", n = " << n
					    << ") dies with trap "
					    << flag_names(t)
					    << "; the scalar calls do "
					       "not";
				}
#endif
}

// Under flush-to-zero and denormals-are-zero (a process that loads any
// library linked with -ffast-math has both: x86's MXCSR FTZ and DAZ,
// AArch64's FPCR.FZ), the arrays still give the scalar function's bits,
// whatever those are there.  Rows once found to differ under DAZ rounding
// down, then the corpus.
TEST_P(Kernels, ScalarBitsUnderFlushToZeroAndDenormalsAreZero)
{
#ifndef TAVO_FLUSH_CONTROL
	GTEST_SKIP() << "flush-to-zero rows (x86's FTZ, DAZ and FTZ+DAZ, "
	                "AArch64's FZ) not run: "
	             << tavo_fp::no_flush_control();
#else
	std::vector<double> args = {-0x1.a4135689d0c1dp+82,
	                            -0x1.8ff568a257ff3p+97,
	                            0x1.000000000030dp+515};
	const std::vector<double> corpus =
	    tavo_args::array_corpus(tavo_args::seed() + 31);
	args.insert(args.end(), corpus.begin(), corpus.end());
	for (const tavo_fp::FlushSetting &s : tavo_fp::flush_settings)
		in_every_mode([&](const Mode &) {
			SCOPED_TRACE(s.name);
			for (const Root &r : roots) {
				std::vector<double> got(args.size()),
				    want(args.size());
				{
					tavo_fp::FlushGuard on(s);
					r.array(*k, args.size(), args.data(),
					        got.data());
					for (std::size_t i = 0; i < args.size();
					     ++i)
						want[i] = r.scalar(args[i]);
				}
				long wrong = 0;
				for (std::size_t i = 0; i < args.size(); ++i)
					if (!same_bits(got[i], want[i]) &&
					    wrong++ < 10)
						ADD_FAILURE()
						    << k->name << " " << r.name
						    << "(" << hex(args[i])
						    << ") is " << hex(got[i])
						    << ", scalar "
						    << hex(want[i]);
				EXPECT_EQ(wrong, 0) << k->name << " " << r.name;
			}
		});
#endif
}

// Stack.  An array call runs on a stack of its own, painted beforehand,
// and the deepest byte it changed gives what it took.  The documented
// bounds: 4 KB for arrays of at most 64 elements, 20 KB for any.
constexpr std::size_t short_bound = 4096, any_bound = 20480;

struct StackRun {
	const tavo::Kernel *kernel;
	const Root *root;
	std::size_t n;
	const double *a;
	double *out;
};

StackRun *current_run;
ucontext_t caller_context, run_context;

void run_on_own_stack()
{
	StackRun &r = *current_run;
	r.root->array(*r.kernel, r.n, r.a, r.out);
}

// The bytes of stack the call took, on a painted stack of `size` bytes
// with a guard page below it.  (What lives across the context switch is
// kept in static storage, which getcontext cannot clobber.)
struct OwnStack {
	unsigned char *map, *stack;
	std::size_t size, page;
};
OwnStack own;

[[maybe_unused]] std::size_t stack_taken(StackRun run, std::size_t size)
{
	own.page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	own.size = (size + own.page - 1) / own.page * own.page;
	void *m = mmap(nullptr, own.size + own.page, PROT_READ | PROT_WRITE,
	               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (m == MAP_FAILED)
		return ~std::size_t{0};
	own.map = static_cast<unsigned char *>(m);
	mprotect(own.map, own.page, PROT_NONE);
	own.stack = own.map + own.page;
	std::memset(own.stack, 0xa5, own.size);
	static StackRun saved;
	saved = run;
	current_run = &saved;
	getcontext(&run_context);
	run_context.uc_stack.ss_sp = own.stack;
	run_context.uc_stack.ss_size = own.size;
	run_context.uc_link = &caller_context;
	makecontext(&run_context, run_on_own_stack, 0);
	swapcontext(&caller_context, &run_context);
	std::size_t untouched = 0;
	while (untouched < own.size && own.stack[untouched] == 0xa5)
		++untouched;
	munmap(own.map, own.size + own.page);
	return own.size - untouched;
}

TEST_P(Kernels, StackWithinTheDocumentedBounds)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer's frames are not the library's";
#else
	for (const Root &r : roots)
		for (std::size_t n : {1, 33, 64, 65, 512, 2000}) {
			std::vector<double> out(n);
			// The worst chunks: elements far from 1,
			// rounding down (both blind runs and the
			// bridge between them), with or without
			// some a kernel may take from their first
			// guess or pack (negative ones).
			std::vector<double> mixed(n), far(n);
			for (std::size_t i = 0; i < n; ++i) {
				mixed[i] = i % 3 == 0   ? 1e300
				           : i % 3 == 1 ? 0x1.3p-700
				                        : -1e3;
				far[i] = i % 2 ? 1e300 : 0x1.3p-700;
			}
			tavo_test::RoundingGuard down(FE_DOWNWARD);
			std::size_t taken = 0;
			for (const auto *a : {&mixed, &far})
				taken = std::max(
				    taken, stack_taken({k, &r, n, a->data(),
				                        out.data()},
				                       65536));
			std::size_t bound = n <= 64 ? short_bound : any_bound;
			EXPECT_LE(taken, bound)
			    << k->name << " " << r.name << ", n = " << n;
			RecordProperty(std::string(k->name) + "_" + r.name +
			                   "_" + std::to_string(n),
			               static_cast<int>(taken));
		}
#endif
}

// What a thread's stack holds before its start routine runs (glibc keeps
// the thread's descriptor and static TLS there): measured on a thread of
// ample stack, from the top of the stack to the start routine's frame.
[[maybe_unused]] std::size_t thread_overhead()
{
	static std::size_t overhead;
	pthread_t t;
	pthread_create(
	    &t, nullptr,
	    [](void *) -> void * {
		    pthread_attr_t attr;
		    pthread_getattr_np(pthread_self(), &attr);
		    void *addr;
		    std::size_t size;
		    pthread_attr_getstack(&attr, &addr, &size);
		    pthread_attr_destroy(&attr);
		    char *top = static_cast<char *>(addr) + size;
		    overhead = static_cast<std::size_t>(
		        top - static_cast<char *>(__builtin_frame_address(0)));
		    return nullptr;
	    },
	    nullptr);
	pthread_join(t, nullptr);
	return overhead;
}

// And on stacks of the bounds plus a margin of 1 KB: a guarded stack of its
// own (a call that outgrew it would crash), and a thread whose stack is
// that beyond what the thread itself holds (pthread_attr_setstacksize,
// where the platform's least thread stack allows that size: 16 KiB on
// x86-64, 128 KiB on some others).
TEST_P(Kernels, RunOnSmallStacks)
{
#if defined(__SANITIZE_ADDRESS__)
	GTEST_SKIP() << "AddressSanitizer's frames are not the library's";
#else
	const std::size_t margin = 1024;
	std::vector<double> a(2000);
	for (std::size_t i = 0; i < a.size(); ++i)
		a[i] = i % 2 ? -1e300 : 0x1.3p-700;
	const std::size_t page =
	    static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
	const std::size_t thread_stack =
	    (any_bound + thread_overhead() + margin + page - 1) / page * page;
	const long least = sysconf(_SC_THREAD_STACK_MIN);
	const bool threads_that_small =
	    least <= 0 || thread_stack >= static_cast<std::size_t>(least);
	for (const Root &r : roots) {
		tavo_test::RoundingGuard down(FE_DOWNWARD);
		std::vector<double> out(a.size());
		StackRun run{k, &r, 64, a.data(), out.data()};
		EXPECT_LE(stack_taken(run, short_bound + margin),
		          short_bound + margin);
		run.n = a.size();
		EXPECT_LE(stack_taken(run, any_bound + margin),
		          any_bound + margin);
		EXPECT_EQ(
		    expect_scalar_bits(*k, r, a.data(), out.data(), a.size()),
		    0);
		if (!threads_that_small)
			continue;
		std::fill(out.begin(), out.end(), 0.0);
		pthread_attr_t attr;
		pthread_attr_init(&attr);
		ASSERT_EQ(pthread_attr_setstacksize(&attr, thread_stack), 0);
		pthread_t t;
		ASSERT_EQ(pthread_create(
		              &t, &attr,
		              [](void *p) -> void * {
			              StackRun &s = *static_cast<StackRun *>(p);
			              s.root->array(*s.kernel, s.n, s.a, s.out);
			              return nullptr;
		              },
		              &run),
		          0);
		pthread_join(t, nullptr);
		pthread_attr_destroy(&attr);
		EXPECT_EQ(
		    expect_scalar_bits(*k, r, a.data(), out.data(), a.size()),
		    0);
	}
#endif
}

} // namespace
