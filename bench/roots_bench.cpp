// SPDX-License-Identifier: MIT
// Time per call of the library, of the literal iteration it must match, and
// of the platform's cbrt/sqrt, side by side in one process.
//
// Every function is called through a function pointer on the same
// arguments, log-uniform over a range.  "throughput": independent calls,
// as many in flight as the CPU allows.  "latency": each argument depends on
// the previous result (times zero, or zero where that product is a NaN, so
// that one NaN result cannot poison every later argument), so calls run one
// after another.  The scalar loops run in round-to-nearest, and on the wide
// range also downward and toward zero ("/downward" and "/towardzero").
//
// batch/<fn>/<impl>/<range>/<mode>: ns per element of the array functions
// (dispatched, and each kernel this processor runs on its own, by its
// name), of what users would pick instead for vectors (glibc's libmvec and,
// when built with it, SLEEF; both give other bits), of a loop of scalar
// calls
// and of the platform's functions in a loop, in each rounding mode.  A
// range written "+-[lo,hi]" has arguments of both signs.
//
// Besides: cost/<fn>/<impl>/<e>, the latency of one call on arguments in
// the binade [2^e, 2^(e+1)), for docs/cost.svg.

#include "ranges.h"
#include "reference.h"
#include "tavo/kernel.h"
#include "tavo/roots.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
// The ISAs of the other libraries' vector functions, on their declarations
// as on the functions here that call them.  This file is built for baseline
// x86-64, where a __m256d or __m512d argument passes in memory, and in
// registers only with AVX or AVX-512 F on: clang rejects a call where the
// caller has the feature and the callee's declaration not (or the other way
// round), as the two would disagree on where the vector goes; GCC lets it
// pass.  The callers run only where the processor has the ISA
// (vector_libraries).
#define TAVO_BENCH_AVX2 __attribute__((target("avx2,fma")))
#define TAVO_BENCH_AVX512 __attribute__((target("avx512f")))
// glibc's vector cube roots (libmvec.so.1, GLIBC_2.35): 4 lanes of AVX2, 8
// of AVX-512.
extern "C" TAVO_BENCH_AVX2 __m256d _ZGVdN4v_cbrt(__m256d);
extern "C" TAVO_BENCH_AVX512 __m512d _ZGVeN8v_cbrt(__m512d);
#endif
#if defined(__x86_64__) && defined(TAVO_BENCH_SLEEF)
// SLEEF's, 1-ulp cube roots and correctly rounded square roots (sleef.h
// declares them only for a translation unit compiled for those ISAs).
extern "C" TAVO_BENCH_AVX2 __m256d Sleef_cbrtd4_u10avx2(__m256d);
extern "C" TAVO_BENCH_AVX512 __m512d Sleef_cbrtd8_u10avx512f(__m512d);
extern "C" TAVO_BENCH_AVX2 __m256d Sleef_sqrtd4_u05avx2(__m256d);
extern "C" TAVO_BENCH_AVX512 __m512d Sleef_sqrtd8_u05avx512f(__m512d);
#endif

namespace
{

using Fn = double (*)(double);

double platform_cbrt(double x)
{
	return std::cbrt(x);
}
double platform_sqrt(double x)
{
	return std::sqrt(x);
}

struct Impl {
	const char *name;
	Fn cbrt, sqrt;
};

const Impl impls[] = {
    {"tavo", _TavoCubeRoot, _TavoSquareRoot},
    {"literal", ref::cube_root, ref::square_root},
    {"platform", platform_cbrt, platform_sqrt},
};

using tavo_bench::count;
using tavo_bench::log_uniform;
using tavo_bench::ranges;

std::vector<double> binade(int e)
{
	std::mt19937_64 rng(static_cast<unsigned>(e + 2000));
	std::vector<double> v(count);
	for (double &x : v)
		x = std::ldexp(1.0 + static_cast<double>(rng() >> 12) * 0x1p-52,
		               e);
	return v;
}

// Seconds per call, shown with an SI prefix ("132n" is 132 ns).
void per_call(benchmark::State &state)
{
	state.counters["per_call"] = benchmark::Counter(
	    static_cast<double>(state.iterations() * count),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void throughput(benchmark::State &state, Fn fn, std::vector<double> args)
{
	Fn volatile call = fn; // keep the compiler from inlining it
	for (auto _ : state) {
		Fn f = call;
		double sum = 0.0;
		for (double x : args)
			sum += f(x);
		benchmark::DoNotOptimize(sum);
	}
	per_call(state);
}

void latency(benchmark::State &state, Fn fn, std::vector<double> args)
{
	Fn volatile call = fn;
	double prev = 0.0;
	for (auto _ : state) {
		Fn f = call;
		for (double x : args) {
			double zero =
			    prev * 0.0; // NaN for an infinite or NaN prev
			prev = f(x + (zero == zero ? zero : 0.0));
		}
		benchmark::DoNotOptimize(prev);
	}
	per_call(state);
}

// Runs the benchmark body in a rounding mode and restores the previous one.
struct InMode {
	explicit InMode(int mode) : saved(std::fegetround())
	{
		std::fesetround(mode);
	}
	~InMode()
	{
		std::fesetround(saved);
	}
	int saved;
};

const struct {
	const char *name;
	int mode;
} modes[] = {{"nearest", FE_TONEAREST},
             {"upward", FE_UPWARD},
             {"downward", FE_DOWNWARD},
             {"towardzero", FE_TOWARDZERO}};

void throughput_in(benchmark::State &state, Fn fn, std::vector<double> args,
                   int mode)
{
	InMode in(mode);
	throughput(state, fn, std::move(args));
}

// The array function as callers link it (kernel == nullptr), or on one
// kernel.
void array(benchmark::State &state, const tavo::Kernel *kernel, bool cube,
           std::vector<double> args, int mode)
{
	InMode in(mode);
	std::vector<double> out(args.size());
	for (auto _ : state) {
		if (!kernel)
			(cube ? _TavoCubeRootArray : _TavoSquareRootArray)(
			    args.size(), args.data(), out.data());
		else
			(cube ? tavo::cube_roots : tavo::square_roots)(
			    *kernel, args.size(), args.data(), out.data());
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	per_call(state);
}

// Another library's vector function over the arguments, `lanes` at a time
// (count is a multiple of 8).
using VectorFn = void (*)(const double *in, double *out);

void vector_loop(benchmark::State &state, VectorFn fn, std::size_t lanes,
                 std::vector<double> args, int mode)
{
	InMode in(mode);
	std::vector<double> out(args.size());
	for (auto _ : state) {
		for (std::size_t i = 0; i < args.size(); i += lanes)
			fn(args.data() + i, out.data() + i);
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	per_call(state);
}

#if defined(__x86_64__)
TAVO_BENCH_AVX2 void mvec_cbrt4(const double *in, double *out)
{
	_mm256_storeu_pd(out, _ZGVdN4v_cbrt(_mm256_loadu_pd(in)));
}
TAVO_BENCH_AVX512 void mvec_cbrt8(const double *in, double *out)
{
	_mm512_storeu_pd(out, _ZGVeN8v_cbrt(_mm512_loadu_pd(in)));
}
#endif
#if defined(__x86_64__) && defined(TAVO_BENCH_SLEEF)
TAVO_BENCH_AVX2 void sleef_cbrt4(const double *in, double *out)
{
	_mm256_storeu_pd(out, Sleef_cbrtd4_u10avx2(_mm256_loadu_pd(in)));
}
TAVO_BENCH_AVX512 void sleef_cbrt8(const double *in, double *out)
{
	_mm512_storeu_pd(out, Sleef_cbrtd8_u10avx512f(_mm512_loadu_pd(in)));
}
TAVO_BENCH_AVX2 void sleef_sqrt4(const double *in, double *out)
{
	_mm256_storeu_pd(out, Sleef_sqrtd4_u05avx2(_mm256_loadu_pd(in)));
}
TAVO_BENCH_AVX512 void sleef_sqrt8(const double *in, double *out)
{
	_mm512_storeu_pd(out, Sleef_sqrtd8_u05avx512f(_mm512_loadu_pd(in)));
}
#endif

struct Vector {
	const char *name;
	const char *fn;
	VectorFn f;
	std::size_t lanes;
	bool avx512;
};

// What this build and processor offer of the other vector libraries.
std::vector<Vector> vector_libraries()
{
	std::vector<Vector> v;
#if defined(__x86_64__)
	const bool avx2 =
	    __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
	const bool avx512 = __builtin_cpu_supports("avx512f");
	std::vector<Vector> all = {
	    {"libmvec-avx2", "cbrt", mvec_cbrt4, 4, false},
	    {"libmvec-avx512", "cbrt", mvec_cbrt8, 8, true},
#ifdef TAVO_BENCH_SLEEF
	    {"sleef-avx2", "cbrt", sleef_cbrt4, 4, false},
	    {"sleef-avx512", "cbrt", sleef_cbrt8, 8, true},
	    {"sleef-avx2", "sqrt", sleef_sqrt4, 4, false},
	    {"sleef-avx512", "sqrt", sleef_sqrt8, 8, true},
#endif
	};
	for (const Vector &x : all)
		if (x.avx512 ? avx512 : avx2)
			v.push_back(x);
#endif
	return v;
}

int register_all()
{
	for (const auto &r : ranges)
		for (const char *fn : {"cbrt", "sqrt"})
			for (const Impl &impl : impls) {
				if (r.both_signs)
					continue;
				Fn f = fn[0] == 'c' ? impl.cbrt : impl.sqrt;
				std::string base = std::string(fn) + "/" +
				                   impl.name + "/" + r.name;
				auto args = log_uniform(r.lo, r.hi);
				benchmark::RegisterBenchmark(
				    (base + "/throughput").c_str(), throughput,
				    f, args);
				benchmark::RegisterBenchmark(
				    (base + "/latency").c_str(), latency, f,
				    args);
			}
	for (const char *fn : {"cbrt", "sqrt"})
		for (const Impl &impl : impls) {
			if (impl.name == std::string("platform"))
				continue;
			Fn f = fn[0] == 'c' ? impl.cbrt : impl.sqrt;
			for (int k = 2; k <= 3; ++k)
				benchmark::RegisterBenchmark(
				    (std::string(fn) + "/" + impl.name +
				     "/[1e-300,1e300]/throughput/" +
				     modes[k].name)
				        .c_str(),
				    throughput_in, f,
				    log_uniform(ranges[2].lo, ranges[2].hi),
				    modes[k].mode);
		}
	std::vector<std::pair<std::string, const tavo::Kernel *>> arrays = {
	    {"array", nullptr}};
	for (const tavo::Kernel *k : tavo::kernels())
		if (k->runs_here())
			arrays.emplace_back(k->name, k);
	if (tavo::emulated_kernel.runs_here())
		arrays.emplace_back("emulated", &tavo::emulated_kernel);
	for (const auto &r : ranges)
		for (const char *fn : {"cbrt", "sqrt"})
			for (const auto &m : modes) {
				auto args =
				    log_uniform(r.lo, r.hi, r.both_signs);
				std::string tail =
				    std::string("/") + r.name + "/" + m.name;
				for (const Vector &v : vector_libraries())
					if (v.fn == std::string(fn))
						benchmark::RegisterBenchmark(
						    ("batch/" +
						     std::string(fn) + "/" +
						     v.name + tail)
						        .c_str(),
						    vector_loop, v.f, v.lanes,
						    args, m.mode);
				for (const auto &[name, kernel] : arrays)
					benchmark::RegisterBenchmark(
					    ("batch/" + std::string(fn) + "/" +
					     name + tail)
					        .c_str(),
					    array, kernel, fn[0] == 'c', args,
					    m.mode);
				for (const Impl &impl : {impls[0], impls[2]})
					benchmark::RegisterBenchmark(
					    ("batch/" + std::string(fn) + "/" +
					     (impl.name == std::string("tavo")
					          ? "scalar"
					          : impl.name) +
					     tail)
					        .c_str(),
					    throughput_in,
					    fn[0] == 'c' ? impl.cbrt
					                 : impl.sqrt,
					    args, m.mode);
			}
	for (int e = -1074; e <= 1023; e += 16)
		for (const char *fn : {"cbrt", "sqrt"})
			for (const Impl &impl : impls) {
				Fn f = fn[0] == 'c' ? impl.cbrt : impl.sqrt;
				benchmark::RegisterBenchmark(
				    ("cost/" + std::string(fn) + "/" +
				     impl.name + "/" + std::to_string(e))
				        .c_str(),
				    latency, f, binade(e));
			}
	return 0;
}

const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
