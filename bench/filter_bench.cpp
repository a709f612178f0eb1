// SPDX-License-Identifier: MIT
// What tavo-roots costs as a filter against what the roots themselves cost,
// side by side in one process: the program run on 10^6 numbers, log-uniform
// in [1e-6, 1e6], one per line, from a file to /dev/null; and both roots of
// the same numbers called in a loop.  Both report nanoseconds per number.

#include "tavo/roots.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

constexpr long numbers = 1000000;

const std::vector<double> &inputs()
{
	static const std::vector<double> v = [] {
		std::mt19937_64 rng(42);
		std::uniform_real_distribution<double> u(std::log(1e-6),
		                                         std::log(1e6));
		std::vector<double> v(numbers);
		for (double &x : v)
			x = std::exp(u(rng));
		return v;
	}();
	return v;
}

// The numbers as the filter's input, in a file that lives as long as the
// process.
const std::string &input_file()
{
	static const std::string path = [] {
		char name[] = "/tmp/tavo-filter-bench-XXXXXX";
		int fd = mkstemp(name);
		if (fd < 0)
			return std::string();
		std::string text;
		char buf[32];
		for (double x : inputs()) {
			char *end = std::to_chars(buf, buf + sizeof buf, x).ptr;
			text.append(buf, end);
			text += '\n';
		}
		bool ok = write(fd, text.data(), text.size()) ==
		          static_cast<ssize_t>(text.size());
		close(fd);
		std::atexit([] { std::remove(input_file().c_str()); });
		return ok ? std::string(name) : std::string();
	}();
	return path;
}

void per_number(benchmark::State &state)
{
	state.counters["per_number"] = benchmark::Counter(
	    static_cast<double>(state.iterations() * numbers),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void filter_program(benchmark::State &state)
{
	const std::string &in = input_file();
	if (in.empty()) {
		state.SkipWithError("cannot write the input file");
		return;
	}
	char *argv[] = {const_cast<char *>(TAVO_ROOTS_TOOL), nullptr};
	for (auto _ : state) {
		posix_spawn_file_actions_t io;
		posix_spawn_file_actions_init(&io);
		posix_spawn_file_actions_addopen(&io, 0, in.c_str(), O_RDONLY,
		                                 0);
		posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY,
		                                 0);
		pid_t pid;
		int status = 0;
		bool ok = posix_spawn(&pid, TAVO_ROOTS_TOOL, &io, nullptr, argv,
		                      environ) == 0 &&
		          waitpid(pid, &status, 0) == pid &&
		          WIFEXITED(status) && WEXITSTATUS(status) == 0;
		posix_spawn_file_actions_destroy(&io);
		if (!ok) {
			state.SkipWithError("tavo-roots failed");
			return;
		}
	}
	per_number(state);
}

void library_roots(benchmark::State &state)
{
	const std::vector<double> &args = inputs();
	for (auto _ : state) {
		double sum = 0.0;
		for (double x : args)
			sum += _TavoCubeRoot(x) + _TavoSquareRoot(x);
		benchmark::DoNotOptimize(sum);
	}
	per_number(state);
}

BENCHMARK(filter_program)
    ->Name("filter/tavo-roots")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(library_roots)->Name("filter/library")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
