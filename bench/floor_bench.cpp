// SPDX-License-Identifier: MIT
// What the floor under each kernel costs on this machine: the divide, at
// its throughput, and the blind pass, per vector.  floor.py multiplies
// them by the passes tavo_floor_passes counts.
//
// floor/clock: a chain of dependent integer additions, one cycle each,
//   for the clock the cores run at while measured ("ghz").
// floor/divide/<instruction>: a long stream of independent divides, eight
//   in flight a round, nothing else in the loop ("per_op": seconds a
//   divide): divsd (the portable kernel's, one lane), divpd xmm (SSE2,
//   two lanes), vdivpd ymm (AVX2, four), vdivpd zmm (AVX-512, eight).
// floor/blind/<kernel>/<p>: the blind pass g = g - p/3 as that kernel
//   writes it, on as many independent vectors side by side as it runs
//   (16 for AVX-512, 12 for AVX2 or 10 rounding down, 8 for SSE2, 8 lanes
//   for portable), p = g ("g") or
//   the double below g ("below", rounding down), per vector ("per_op").
// floor/kernel-blind/<kernel>/<p>: the kernel's own blind() on 512 jobs
//   of 512 passes each, per job and pass ("per_op"): what the kernel
//   makes of the instructions above, with its loop and masks.
//
// The instructions are AVX-512's and AVX2's where this build targets
// x86-64 and the processor runs them; elsewhere only the portable rows.

#include "tavo/job.h"
#include "tavo/kernel.h"
#include "tavo/kernel_parts.h"
#include "tavo/third.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#if defined(__x86_64__)
/* GCC 12's unmasked AVX-512 intrinsics pass an undefined vector as their
 * merge operand, which its -Wmaybe-uninitialized takes for a read of an
 * uninitialised value (GCC bug 105593, as in words_avx512.h). */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace
{

// Opaque to the compiler: the value may have changed, so nothing computed
// from it is hoisted or folded, and no instruction is emitted.  In the
// vector registers where they live (x86-64, aarch64).
#if defined(__x86_64__)
#define TAVO_OPAQUE(v) asm volatile("" : "+x"(v))
#define TAVO_SINK(v) asm volatile("" ::"x"(v))
#elif defined(__aarch64__)
#define TAVO_OPAQUE(v) asm volatile("" : "+w"(v))
#define TAVO_SINK(v) asm volatile("" ::"w"(v))
#else
#define TAVO_OPAQUE(v) benchmark::DoNotOptimize(v)
#define TAVO_SINK(v) benchmark::DoNotOptimize(v)
#endif

// Seconds per operation, `ops` of them an iteration.
void per_op(benchmark::State &state, double ops)
{
	state.counters["per_op"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * ops,
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Independent divides, 64 a round: the same two opaque operands, full
// significands as a pass's are, each quotient to a register no later
// divide reads, so that none waits for another.
constexpr int divides = 64;
constexpr double dividend = 1.2345678901234567, divisor = 0.9876543210987654;

// In the portable words: each divide of an opaque copy of the dividend,
// so that no two are the same expression.
inline double divide_once(double a, double b)
{
	TAVO_OPAQUE(a);
	double q = a / b;
	TAVO_SINK(q);
	return q;
}

void divide_sd(benchmark::State &state)
{
	double a = dividend, b = divisor;
	for (auto _ : state) {
		TAVO_OPAQUE(b);
#pragma GCC unroll 64
		for (int r = 0; r < divides; ++r)
			divide_once(a, b);
	}
	per_op(state, divides);
}

#if defined(__x86_64__)
#define TAVO_AVX2 __attribute__((target("avx2,fma")))
#define TAVO_AVX512 __attribute__((target("avx512f")))

// The vector divides written out, one instruction 64 times.  SSE2's in
// its own encoding, as the SSE2 kernel's are (this file is built for the
// x86-64 baseline).
void divide_xmm(benchmark::State &state)
{
	__m128d a = _mm_set1_pd(dividend), b = _mm_set1_pd(divisor), q;
	for (auto _ : state)
		asm volatile(
		    ".rept 64\n\tmovapd %1, %0\n\tdivpd %2, %0\n\t.endr"
		    : "=&x"(q)
		    : "x"(a), "x"(b));
	per_op(state, divides);
}

TAVO_AVX2 void divide_ymm(benchmark::State &state)
{
	__m256d a = _mm256_set1_pd(dividend), b = _mm256_set1_pd(divisor), q;
	for (auto _ : state)
		asm volatile(".rept 64\n\tvdivpd %2, %1, %0\n\t.endr"
		             : "=&x"(q)
		             : "x"(a), "x"(b));
	per_op(state, divides);
}

TAVO_AVX512 void divide_zmm(benchmark::State &state)
{
	__m512d a = _mm512_set1_pd(dividend), b = _mm512_set1_pd(divisor), q;
	for (auto _ : state)
		asm volatile(".rept 64\n\tvdivpd %2, %1, %0\n\t.endr"
		             : "=&v"(q)
		             : "v"(a), "v"(b));
	per_op(state, divides);
}

// Cycles: 1000 dependent additions a round, one cycle each on any
// x86-64 core of this century.
void clock(benchmark::State &state)
{
	std::uint64_t v = 0;
	for (auto _ : state) {
		asm volatile(".rept 1000\n\tadd $1, %0\n\t.endr" : "+r"(v));
	}
	benchmark::DoNotOptimize(v);
	state.counters["ghz"] = benchmark::Counter(
	    static_cast<double>(state.iterations()) * 1000 * 1e-9,
	    benchmark::Counter::kIsRate);
}
#endif

// Blind passes a round before the estimates start again (from 1e300 they
// fall by 2/3 a pass: 256 passes stay far from underflow).
constexpr int blind_passes = 256;
constexpr double blind_start = 1e300;

#if defined(__x86_64__)
// AVX-512 (lanes_passes.h, words_avx512.h): 16 vectors; p is g, or g less
// the `below` vector (loaded each pass, as the kernel does) on the bits;
// the division by (C) of third.h, and the masked subtraction, with the
// mask of the pass's lanes that the kernel computes each pass.
template <bool below>
TAVO_AVX512 __attribute__((target("avx512dq"))) void
blind_avx512(benchmark::State &state)
{
	constexpr int vectors = 16;
	alignas(64) std::int64_t down[8 * vectors];
	for (std::int64_t &d : down)
		d = below;
	alignas(64) std::int64_t counts[8] = {};
	for (std::int64_t &c : counts)
		c = blind_passes;
	const __m512i count = _mm512_load_si512(counts);
	const __m512d hi = _mm512_set1_pd(tavo::third::hi);
	const __m512d lo = _mm512_set1_pd(tavo::third::lo_nearest);
	__m512d g[vectors];
	for (auto _ : state) {
		for (int k = 0; k < vectors; ++k)
			g[k] =
			    _mm512_set1_pd(blind_start * (1.0 + k * 0x1p-10));
		for (int s = 0; s < blind_passes; ++s) {
			const __mmask8 last = _mm512_cmpgt_epi64_mask(
			    count, _mm512_set1_epi64(s));
#pragma GCC unroll 16
			for (int k = 0; k < vectors; ++k) {
				__m512d p = g[k];
				if (below)
					p = _mm512_castsi512_pd(
					    _mm512_sub_epi64(
					        _mm512_castpd_si512(p),
					        _mm512_load_si512(down +
					                          8 * k)));
				__m512d t = _mm512_fmadd_pd(
				    p, hi,
				    _mm512_mul_round_pd(
				        p, lo,
				        _MM_FROUND_TO_NEAREST_INT |
				            _MM_FROUND_NO_EXC));
				__mmask8 m = k + 1 == vectors ? last : 0xff;
				g[k] = _mm512_mask_sub_pd(g[k], m, g[k], t);
			}
		}
		for (int k = 0; k < vectors; ++k)
			asm volatile("" ::"v"(g[k]));
	}
	per_op(state, vectors * blind_passes);
}

// AVX2 (words_avx2.h, lanes_passes.h): the division by (D), on 12 vectors
// where p = g; rounding down, where the kernel runs the jobs that land below
// in groups of their own, on 10 vectors, p = g less 1 on the bits and the
// low part scaled from g, with the direction's power of two.
template <bool below> TAVO_AVX2 void blind_avx2(benchmark::State &state)
{
	constexpr int vectors = below ? 10 : 12;
	const __m256d hi = _mm256_set1_pd(tavo::third::hi);
	const __m256i scale =
	    _mm256_set1_epi64x(std::int64_t{below ? tavo::third::scale_down
	                                          : tavo::third::scale_near_up}
	                       << 52);
	const __m256i one = _mm256_set1_epi64x(1);
	__m256d g[vectors];
	for (auto _ : state) {
		for (int k = 0; k < vectors; ++k)
			g[k] =
			    _mm256_set1_pd(blind_start * (1.0 + k * 0x1p-10));
		for (int s = 0; s < blind_passes; ++s) {
#pragma GCC unroll 12
			for (int k = 0; k < vectors; ++k) {
				__m256i e = _mm256_castpd_si256(g[k]);
				__m256d p = below
				                ? _mm256_castsi256_pd(
				                      _mm256_sub_epi64(e, one))
				                : g[k];
				g[k] = _mm256_sub_pd(
				    g[k], _mm256_fmadd_pd(
				              p, hi,
				              _mm256_castsi256_pd(
				                  _mm256_sub_epi64(e, scale))));
			}
		}
		for (int k = 0; k < vectors; ++k)
			TAVO_SINK(g[k]);
	}
	per_op(state, vectors * blind_passes);
}

// SSE2 (words_sse2.h): 8 vectors of two lanes, the division by 3 the
// divide (SSE2 has no fused multiply-add), the steps down as integers.
template <bool below> void blind_sse2(benchmark::State &state)
{
	constexpr int vectors = 8;
	const __m128i down = _mm_set1_epi64x(below);
	const __m128d three = _mm_set1_pd(3.0);
	__m128d g[vectors];
	for (auto _ : state) {
		for (int k = 0; k < vectors; ++k)
			g[k] = _mm_set1_pd(blind_start * (1.0 + k * 0x1p-10));
		for (int s = 0; s < blind_passes; ++s) {
#pragma GCC unroll 8
			for (int k = 0; k < vectors; ++k) {
				__m128d p = g[k];
				if (below)
					p = _mm_castsi128_pd(_mm_sub_epi64(
					    _mm_castpd_si128(p), down));
				g[k] = _mm_sub_pd(g[k], _mm_div_pd(p, three));
			}
		}
		for (int k = 0; k < vectors; ++k)
			TAVO_SINK(g[k]);
	}
	per_op(state, vectors * blind_passes);
}
#endif

// Portable (words_portable.h): lanes of one double each, p / 3.0 by the
// divide; here 8 of them, per lane.  Each lane a variable of its own, made
// opaque each pass, so that the compiler makes the scalar operations the kernel
// makes and does not pair them into vectors.
template <bool below> inline void portable_pass(double &g)
{
	TAVO_OPAQUE(g);
	double p = g;
	if (below)
		p = std::bit_cast<double>(std::bit_cast<std::uint64_t>(p) - 1);
	g = g - p / 3.0;
}

template <bool below> void blind_portable(benchmark::State &state)
{
	constexpr int lanes = 8;
	for (auto _ : state) {
		double g0 = blind_start, g1 = g0 * (1 + 0x1p-10),
		       g2 = g0 * (1 + 0x2p-10), g3 = g0 * (1 + 0x3p-10),
		       g4 = g0 * (1 + 0x4p-10), g5 = g0 * (1 + 0x5p-10),
		       g6 = g0 * (1 + 0x6p-10), g7 = g0 * (1 + 0x7p-10);
		for (int s = 0; s < blind_passes; ++s) {
			portable_pass<below>(g0);
			portable_pass<below>(g1);
			portable_pass<below>(g2);
			portable_pass<below>(g3);
			portable_pass<below>(g4);
			portable_pass<below>(g5);
			portable_pass<below>(g6);
			portable_pass<below>(g7);
		}
		for (double g : {g0, g1, g2, g3, g4, g5, g6, g7})
			TAVO_SINK(g);
	}
	per_op(state, lanes * blind_passes);
}

// The kernel's blind() itself: 512 jobs (a chunk's most) of 512 passes.
void kernel_blind(benchmark::State &state, const tavo::Kernel *k, bool below)
{
	constexpr std::size_t jobs = 512;
	constexpr int passes = 512;
	std::vector<tavo::Job> j(jobs);
	std::vector<std::uint16_t> order(jobs);
	for (std::size_t i = 0; i < jobs; ++i)
		order[i] = static_cast<std::uint16_t>(i);
	for (auto _ : state) {
		for (std::size_t i = 0; i < jobs; ++i)
			j[i] = {.x = 1.0,
			        .g = blind_start * (1.0 + i * 0x1p-12),
			        .blind = passes,
			        .index = static_cast<std::uint16_t>(i),
			        .done = false,
			        .lands_below = below,
			        .scaled = false,
			        .negative = false};
		tavo::parts_of(*k).blind(j.data(), order.data(), jobs, below);
		benchmark::DoNotOptimize(j.data());
		benchmark::ClobberMemory();
	}
	per_op(state, static_cast<double>(jobs) * passes);
}

// The processor, for the report: its model name and AVX-512 subsets.
void describe_machine()
{
	std::ifstream cpuinfo("/proc/cpuinfo");
	std::string line, model, flags;
	while (std::getline(cpuinfo, line)) {
		if (model.empty() && line.rfind("model name", 0) == 0)
			model = line.substr(line.find(':') + 2);
		if (flags.empty() && line.rfind("flags", 0) == 0) {
			std::string all = line.substr(line.find(':') + 1) + " ";
			for (std::size_t at = all.find(" avx512");
			     at != std::string::npos;
			     at = all.find(" avx512", at + 1))
				flags +=
				    all.substr(at + 1,
				               all.find(' ', at + 1) - at - 1) +
				    " ";
		}
	}
	benchmark::AddCustomContext("cpu_model", model);
	benchmark::AddCustomContext("cpu_avx512", flags);
	for (const tavo::Kernel *k : tavo::kernels())
		if (k->runs_here()) {
			benchmark::AddCustomContext("kernel", k->name);
			break;
		}
}

int register_all()
{
	describe_machine();
	benchmark::RegisterBenchmark("floor/divide/divsd", divide_sd);
	benchmark::RegisterBenchmark("floor/blind/portable/g",
	                             blind_portable<false>);
	benchmark::RegisterBenchmark("floor/blind/portable/below",
	                             blind_portable<true>);
#if defined(__x86_64__)
	benchmark::RegisterBenchmark("floor/clock", clock);
	if (tavo::sse2_kernel.runs_here()) {
		benchmark::RegisterBenchmark("floor/divide/divpd-xmm",
		                             divide_xmm);
		benchmark::RegisterBenchmark("floor/blind/sse2/g",
		                             blind_sse2<false>);
		benchmark::RegisterBenchmark("floor/blind/sse2/below",
		                             blind_sse2<true>);
	}
	if (tavo::avx2_kernel.runs_here()) {
		benchmark::RegisterBenchmark("floor/divide/vdivpd-ymm",
		                             divide_ymm);
		benchmark::RegisterBenchmark("floor/blind/avx2/g",
		                             blind_avx2<false>);
		benchmark::RegisterBenchmark("floor/blind/avx2/below",
		                             blind_avx2<true>);
	}
	if (tavo::avx512_kernel.runs_here()) {
		benchmark::RegisterBenchmark("floor/divide/vdivpd-zmm",
		                             divide_zmm);
		benchmark::RegisterBenchmark("floor/blind/avx512/g",
		                             blind_avx512<false>);
		benchmark::RegisterBenchmark("floor/blind/avx512/below",
		                             blind_avx512<true>);
	}
#endif
	for (const tavo::Kernel *k : tavo::kernels())
		if (k->runs_here())
			for (bool below : {false, true})
				benchmark::RegisterBenchmark(
				    ("floor/kernel-blind/" +
				     std::string(k->name) +
				     (below ? "/below" : "/g"))
				        .c_str(),
				    kernel_blind, k, below);
	return 0;
}

const int registered = register_all();

} // namespace

BENCHMARK_MAIN();
