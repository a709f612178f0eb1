// SPDX-License-Identifier: MIT
// The command-line program, run as a user would run it.

#include "fp_test.h"

#include "tavo/roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#if defined(__s390x__)
#include <sys/auxv.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct Output {
	std::string out, err;
	int status;
};

std::string slurp(const std::string &path)
{
	std::ifstream in(path);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// Runs `tavo-roots <tail>` in the shell; stderr is always captured, and
// stdout too unless the tail redirects it.  "<in>" and "<out>" in the tail
// stand for files in a scratch directory; "<in>" holds `input`.
Output run_shell(std::string tail, const std::string &input = "")
{
	char dir[] = "/tmp/tavo-cli-XXXXXX";
	EXPECT_NE(mkdtemp(dir), nullptr);
	std::string d = dir;
	std::ofstream(d + "/in", std::ios::binary) << input;
	for (auto [key, file] : {std::pair{"<in>", "/in"}, {"<out>", "/out"}})
		for (std::size_t at;
		     (at = tail.find(key)) != std::string::npos;)
			tail.replace(at, std::strlen(key), d + file);
	std::string cmd = TAVO_RUN_PREFIX + std::string("'") + TAVO_ROOTS_TOOL +
	                  "' " + tail + " 2>" + d + "/err";
	int raw = std::system(cmd.c_str());
	Output o{slurp(d + "/out"), slurp(d + "/err"),
	         WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
	std::remove((d + "/in").c_str());
	std::remove((d + "/out").c_str());
	std::remove((d + "/err").c_str());
	rmdir(dir);
	return o;
}

// Runs tavo-roots with fixed arguments (quoted by the caller) and the given
// standard input.
Output run(const std::string &args, const std::string &input = "")
{
	return run_shell(args + " <<in> ><out>", input);
}

// Started through an emulator the program takes far longer to start and to
// answer; natively an answer that takes a second is never coming.
int answer_ms()
{
	return std::string(TAVO_RUN_PREFIX).empty() ? 1000 : 10000;
}

// tavo-roots as a coprocess: the test writes its standard input and reads
// its standard output through pipes, with its standard error in the same
// pipe when `merged` (as `2>&1` gives a shell).  Every read has a deadline,
// so that a program holding its answers fails the test instead of hanging
// it.
class Coprocess
{
      public:
	Coprocess(const std::string &args, bool merged)
	{
		// A program that dies early must fail the test, not kill it
		// with SIGPIPE at the next write.
		struct sigaction ignore = {};
		ignore.sa_handler = SIG_IGN;
		sigaction(SIGPIPE, &ignore, &saved_);
		const std::string cmd = "exec " + std::string(TAVO_RUN_PREFIX) +
		                        "'" + TAVO_ROOTS_TOOL + "' " + args;
		int in[2], out[2];
		if (pipe(in) != 0 || pipe(out) != 0) {
			ADD_FAILURE() << "pipe: " << std::strerror(errno);
			return;
		}
		pid_ = fork();
		if (pid_ == 0) {
			dup2(in[0], 0);
			dup2(out[1], 1);
			if (merged)
				dup2(out[1], 2);
			for (int fd : {in[0], in[1], out[0], out[1]})
				close(fd);
			execl("/bin/sh", "sh", "-c", cmd.c_str(),
			      static_cast<char *>(nullptr));
			_exit(127);
		}
		close(in[0]);
		close(out[1]);
		to_ = in[1];
		from_ = out[0];
		if (pid_ < 0)
			ADD_FAILURE() << "fork: " << std::strerror(errno);
	}
	Coprocess(const Coprocess &) = delete;
	Coprocess &operator=(const Coprocess &) = delete;
	~Coprocess()
	{
		close_input();
		if (from_ >= 0)
			close(from_);
		if (pid_ > 0) {
			kill(pid_, SIGKILL);
			waitpid(pid_, nullptr, 0);
		}
		sigaction(SIGPIPE, &saved_, nullptr);
	}

	bool write(std::string_view s)
	{
		while (!s.empty()) {
			ssize_t n = ::write(to_, s.data(), s.size());
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				return false;
			s.remove_prefix(static_cast<std::size_t>(n));
		}
		return true;
	}
	void close_input()
	{
		if (to_ >= 0)
			close(to_);
		to_ = -1;
	}
	// What arrives until `lines` line ends have, or the end of the
	// output, or the deadline (answer_ms from now).
	std::string read_lines(std::size_t lines)
	{
		std::string got;
		const auto deadline = std::chrono::steady_clock::now() +
		                      std::chrono::milliseconds(answer_ms());
		while (lines > 0) {
			auto left = std::chrono::duration_cast<
			    std::chrono::milliseconds>(
			    deadline - std::chrono::steady_clock::now());
			pollfd p = {from_, POLLIN, 0};
			int ready = poll(&p, 1, std::max<int>(0, left.count()));
			if (ready < 0 && errno == EINTR)
				continue;
			if (ready <= 0)
				break;
			char c;
			ssize_t n = read(from_, &c, 1);
			if (n < 0 && errno == EINTR)
				continue;
			if (n <= 0)
				break;
			got += c;
			if (c == '\n')
				--lines;
		}
		return got;
	}
	std::string read_rest()
	{
		return read_lines(std::string::npos);
	}
	// The exit status, once the output has ended; -1 when it has not or
	// the program died of a signal.
	int wait()
	{
		if (!read_rest().empty() || pid_ <= 0)
			return -1;
		int raw;
		if (waitpid(pid_, &raw, 0) != pid_)
			return -1;
		pid_ = -1;
		return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	}

      private:
	pid_t pid_ = -1;
	int to_ = -1, from_ = -1;
	struct sigaction saved_ = {};
};

std::size_t line_ends(std::string_view s)
{
	return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

TEST(Cli, ArgumentsInShortestDecimal)
{
	Output o = run("64 1e6 2 -8 -0 1e-300 inf -inf nan");
	EXPECT_EQ(o.out, "64\t4\t8\n"
	                 "1e+06\t100\t1000\n"
	                 "2\t1.2599210498948732\t1.414213562373095\n"
	                 "-8\t-2\t0\n"
	                 "-0\t0\t0\n"
	                 "1e-300\t1e-100\t1e-150\n"
	                 "inf\tnan\tnan\n"
	                 "-inf\tnan\t0\n"
	                 "nan\tnan\tnan\n");
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
}

TEST(Cli, HexFloatInAndOut)
{
	Output o = run("--hex 0x1p+6 2 -0 0x1p-1074 -inf");
	EXPECT_EQ(o.out, "0x1p+6\t0x1p+2\t0x1p+3\n"
	                 "0x1p+1\t0x1.428a2f98d728bp+0\t0x1.6a09e667f3bccp+0\n"
	                 "-0x0p+0\t0x0p+0\t0x0p+0\n"
	                 "0x0.0000000000001p-1022\t"
	                 "0x1p-358\t0x1p-537\n"
	                 "-inf\tnan\t0x0p+0\n");
	EXPECT_EQ(o.status, 0);
}

// With no arguments it is a filter: one number a line, blanks and CRLF
// line ends allowed.
TEST(Cli, FilterReadsStandardInput)
{
	Output o = run("", "27\n  0x1.8p+3\t\n1e6\r\n-1\n");
	EXPECT_EQ(o.out, "27\t3\t5.196152422706632\n"
	                 "12\t2.2894284851066637\t3.4641016151377544\n"
	                 "1e+06\t100\t1000\n"
	                 "-1\t-1\t0\n");
	EXPECT_EQ(o.err, "");
	EXPECT_EQ(o.status, 0);
}

// A bad line is reported with its number and text; the others are still
// answered, and the exit status says something was wrong.
TEST(Cli, BadLinesAreReportedAndSkipped)
{
	Output o = run("", "8\n2x\n2x\n1e400\n--1\n0x\n64\n");
	EXPECT_EQ(o.out, "8\t2\t2.82842712474619\n"
	                 "64\t4\t8\n");
	EXPECT_EQ(o.err,
	          "tavo-roots: line 2: '2x': text after the number\n"
	          "tavo-roots: line 3: '2x': text after the number\n"
	          "tavo-roots: line 4: '1e400': out of the range of a double\n"
	          "tavo-roots: line 5: '--1': not a number\n"
	          "tavo-roots: line 6: '0x': not a number\n");
	EXPECT_EQ(o.status, 1);

	Output a = run("4 abc 9");
	EXPECT_EQ(a.out, "4\t1.5874010519681994\t2\n"
	                 "9\t2.080083823051904\t3\n");
	EXPECT_EQ(a.err, "tavo-roots: argument 2: 'abc': not a number\n");
	EXPECT_EQ(a.status, 1);
}

TEST(Cli, HelpAndUnknownOption)
{
	Output h = run("--help");
	EXPECT_NE(h.out.find("usage: tavo-roots"), std::string::npos);
	EXPECT_NE(h.out.find("--hex"), std::string::npos);
	EXPECT_NE(h.out.find("--rounding=MODE"), std::string::npos);
	EXPECT_EQ(h.status, 0);

	// An argument that starts with '-' is an option unless a number
	// follows the sign; unknown options and modes are usage errors.
	const struct {
		const char *args, *message;
	} usage_errors[] = {
	    {"--frobnicate 8", "unknown option '--frobnicate'"},
	    {"-x 8", "unknown option '-x'"},
	    {"--rounding=sideways 8", "unknown rounding mode 'sideways'"},
	};
	for (const auto &u : usage_errors) {
		SCOPED_TRACE(u.args);
		Output o = run(u.args);
		EXPECT_EQ(o.out, "");
		EXPECT_NE(o.err.find(u.message), std::string::npos) << o.err;
		EXPECT_EQ(o.status, 2);
	}
	Output n = run("-.5 -Inf -nan -8");
	EXPECT_EQ(n.out, "-0.5\t-0.7937005259840998\t0\n"
	                 "-inf\tnan\t0\n"
	                 "nan\tnan\tnan\n"
	                 "-8\t-2\t0\n");
	EXPECT_EQ(n.status, 0);
}

// Hex prefixes need hex digits: 0xinf and 0xnan are not numbers.  A UTF-8
// byte-order mark is skipped at the start of the input only.
TEST(Cli, HexPrefixAndByteOrderMark)
{
	Output o = run("", "\xef\xbb\xbf"
	                   "8\n0xinf\n-0xnan\n0x.8p1\n"
	                   "\xef\xbb\xbf"
	                   "8\n");
	EXPECT_EQ(o.out, "8\t2\t2.82842712474619\n1\t1\t1\n");
	EXPECT_EQ(o.err,
	          "tavo-roots: line 2: '0xinf': not a number\n"
	          "tavo-roots: line 3: '-0xnan': not a number\n"
	          "tavo-roots: line 5: '\\xef\\xbb\\xbf8': not a number\n");
	EXPECT_EQ(o.status, 1);
}

// A bad line is quoted up to 40 bytes, then only its length is given; a
// line of more than 4096 bytes is no number, and is skipped to its end
// without being kept.
TEST(Cli, LongBadLineIsShortened)
{
	std::string forty;
	for (int i = 0; i < 40; ++i)
		forty += "\\x01";
	Output o = run("", std::string(4000, '\x01') + "\n4\n");
	EXPECT_EQ(o.out, "4\t1.5874010519681994\t2\n");
	EXPECT_EQ(o.err, "tavo-roots: line 1: '" + forty +
	                     "'... (4000 bytes): not a number\n");
	EXPECT_EQ(o.status, 1);

	for (std::size_t n : {std::size_t{4097}, std::size_t{1} << 20}) {
		SCOPED_TRACE(n);
		Output l = run("", std::string(n, '\x01') + "\n4\n" +
		                       std::string(n, '\x01'));
		EXPECT_EQ(l.out, "4\t1.5874010519681994\t2\n");
		const std::string message =
		    "'... (more than 4096 bytes): line too long\n";
		EXPECT_EQ(l.err, "tavo-roots: line 1: '" + forty + message +
		                     "tavo-roots: line 3: '" + forty + message);
		EXPECT_EQ(l.status, 1);
	}
	// 4096 bytes are still a line: 1 written with many zeros.
	Output z = run("", "1." + std::string(4094, '0') + "\n");
	EXPECT_EQ(z.err, "");
	EXPECT_EQ(z.status, 0);
}

// What a careful filter does with lines, options and odd input.
TEST(Cli, FilterConventions)
{
	const struct {
		const char *args, *input, *out, *err;
		int status;
	} rows[] = {
	    // A blank line in, a blank line out: the output keeps the lines.
	    {"", "8\n\n \t\n27\n",
	     "8\t2\t2.82842712474619\n\n\n"
	     "27\t3\t5.196152422706632\n",
	     "", 0},
	    {"", "\n5", "\n5\t1.709975946676697\t2.23606797749979\n", "", 0},
	    {"", "5", "5\t1.709975946676697\t2.23606797749979\n", "", 0},
	    {"", "\n", "\n", "", 0},
	    {"", "", "", "", 0},
	    // An exponent takes one sign.
	    {"", "0x1p+-3\n1e+-3\n0x1p-3\n",
	     "0.125\t0.5\t0.35355339059327373\n",
	     "tavo-roots: line 1: '0x1p+-3': text after the number\n"
	     "tavo-roots: line 2: '1e+-3': text after the number\n",
	     1},
	    // Arguments are named by their place on the command line.
	    {"--hex -- abc ''", "", "",
	     "tavo-roots: argument 3: 'abc': not a number\n"
	     "tavo-roots: argument 4: '': empty input\n",
	     1},
	    {"--rounding upward --hex 2", "",
	     "0x1p+1\t0x1.428a2f98d728bp+0\t0x1.6a09e667f3bcdp+0\n", "", 0},
	    // A usage error is one line, and where to look.
	    {"--rounding", "", "",
	     "tavo-roots: --rounding needs a mode: nearest, upward, downward "
	     "or "
	     "towardzero\nTry 'tavo-roots --help'.\n",
	     2},
	    {"--rounding sideways 8", "", "",
	     "tavo-roots: unknown rounding mode 'sideways'\n"
	     "Try 'tavo-roots --help'.\n",
	     2},
	    {"--frobnicate", "", "",
	     "tavo-roots: unknown option '--frobnicate'\n"
	     "Try 'tavo-roots --help'.\n",
	     2},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::string(r.args) + " <<< '" + r.input + "'");
		Output o = run(r.args, r.input);
		EXPECT_EQ(o.out, r.out);
		EXPECT_EQ(o.err, r.err);
		EXPECT_EQ(o.status, r.status);
	}
}

// The program reads no files: "-" (standard input elsewhere) is a usage
// error saying where the numbers come from, not a bad number, and the
// input is left unread.  After "--" too, where it cannot be a number.
TEST(Cli, DashIsNoFile)
{
	const std::string message =
	    "tavo-roots: '-' is not a number: standard input is read when no "
	    "NUMBER is given\nTry 'tavo-roots --help'.\n";
	for (const char *args : {"-", "-- -", "8 -", "--hex - 8"}) {
		SCOPED_TRACE(args);
		Output o = run(args, "27\n");
		EXPECT_EQ(o.out, "");
		EXPECT_EQ(o.err, message);
		EXPECT_EQ(o.status, 2);
	}
}

// The version, then the array kernel this processor runs and those built
// in: "kernel: NAME (built in: NAME...)", best first, portable last.
TEST(Cli, VersionNamesTheKernel)
{
	Output v = run("--version");
	EXPECT_EQ(v.err, "");
	EXPECT_EQ(v.status, 0);
	const std::string first = "tavo-roots " +
	                          std::to_string(TAVO_VERSION_MAJOR) + "." +
	                          std::to_string(TAVO_VERSION_MINOR) + "." +
	                          std::to_string(TAVO_VERSION_PATCH) + "\n";
	ASSERT_EQ(v.out.substr(0, first.size()), first) << v.out;
	// kernel: NAME (built in: NAME...)
	const std::string second = v.out.substr(first.size()),
	                  head = "kernel: ", mid = " (built in: ", tail = ")\n";
	const std::size_t at = second.find(mid);
	ASSERT_TRUE(second.starts_with(head) && second.ends_with(tail) &&
	            at != std::string::npos && at >= head.size())
	    << second;
	const std::string runs = second.substr(head.size(), at - head.size());
	std::string built = second.substr(at + mid.size());
	built = " " + built.substr(0, built.size() - tail.size()) + " ";
	EXPECT_TRUE(!runs.empty() && runs.find(' ') == std::string::npos)
	    << runs;
	auto listed = [&](const std::string &name) {
		return built.find(" " + name + " ") != std::string::npos;
	};
	EXPECT_TRUE(listed(runs)) << built;
	EXPECT_TRUE(built.ends_with(" portable ")) << built;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
	// The library builds its vector kernels for x86-64, and picks the
	// best this processor runs.
	EXPECT_TRUE(listed("avx512") && listed("avx2") && listed("sse2"))
	    << built;
	EXPECT_FALSE(listed("neon") || listed("vsx") || listed("z13")) << built;
	const char *want = __builtin_cpu_supports("avx512f") ? "avx512"
	                   : __builtin_cpu_supports("avx2") &&
	                           __builtin_cpu_supports("fma") &&
	                           __builtin_cpu_supports("popcnt")
	                       ? "avx2"
	                       : "sse2";
	EXPECT_EQ(runs, want);
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
	// Every AArch64 processor has NEON: its kernel is built in and runs.
	EXPECT_FALSE(listed("avx512") || listed("avx2")) << built;
	EXPECT_TRUE(listed("neon")) << built;
	EXPECT_FALSE(listed("sse2") || listed("vsx") || listed("z13")) << built;
	EXPECT_EQ(runs, "neon");
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__) && defined(__GNUC__)
	// Every ppc64le processor has VSX: its kernel is built in and runs.
	EXPECT_FALSE(listed("avx512") || listed("avx2") || listed("sse2") ||
	             listed("neon") || listed("z13"))
	    << built;
	EXPECT_TRUE(listed("vsx")) << built;
	EXPECT_EQ(runs, "vsx");
#elif defined(__s390x__) && defined(__GNUC__) && !defined(__clang__)
	// The z13 kernel is built in, and runs where the system says the
	// vector registers are there for programs (the hardware capability
	// the library itself cannot ask for: that is a call).
	EXPECT_FALSE(listed("avx512") || listed("avx2") || listed("sse2") ||
	             listed("neon") || listed("vsx"))
	    << built;
	EXPECT_TRUE(listed("z13")) << built;
	EXPECT_EQ(runs,
	          getauxval(AT_HWCAP) & HWCAP_S390_VXRS ? "z13" : "portable");
#else
	// Those are x86-64's, AArch64's, ppc64le's and s390x's alone.
	EXPECT_FALSE(listed("avx512") || listed("avx2") || listed("neon") ||
	             listed("vsx") || listed("z13"))
	    << built;
#if defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
	// SSE2 is built for i686 too, and taken where the processor has it.
	EXPECT_TRUE(listed("sse2")) << built;
	EXPECT_EQ(runs, __builtin_cpu_supports("sse2") ? "sse2" : "portable");
#else
	EXPECT_FALSE(listed("sse2")) << built;
#endif
#endif
}

// Each line is answered as soon as it has arrived, though the input stays
// open: a program that writes a line and waits for its answer (a
// coprocess, a person at a terminal) gets it.  Errors come as promptly, in
// their place between the answers.
TEST(Cli, AnswersEachLineAsItArrives)
{
	Coprocess tool("", true);
	const struct {
		const char *input, *answer;
	} steps[] = {
	    {"8\n", "8\t2\t2.82842712474619\n"},
	    {"\n", "\n"},
	    {"abc\n", "tavo-roots: line 3: 'abc': not a number\n"},
	    {"1\n27\n", "1\t1\t1\n"
	                "27\t3\t5.196152422706632\n"},
	    {"6", ""}, // half a line: nothing to answer yet
	    {"4\n", "64\t4\t8\n"},
	};
	for (const auto &s : steps) {
		SCOPED_TRACE(s.input);
		ASSERT_TRUE(tool.write(s.input));
		EXPECT_EQ(tool.read_lines(line_ends(s.answer)), s.answer);
	}
	tool.close_input();
	EXPECT_EQ(tool.wait(), 1); // the bad line
}

// With standard error and standard output in one pipe (2>&1), each error
// comes after the answers to the inputs before it and before those after.
TEST(Cli, ErrorsKeepTheirPlaceAmongTheAnswers)
{
	const std::string one = "1\t1\t1\n",
	                  two = "2\t1.2599210498948732\t1.414213562373095\n";
	std::string forty(40, 'x');
	const struct {
		std::string args, input, merged;
	} rows[] = {
	    {"", "1\nabc\n2\n",
	     one + "tavo-roots: line 2: 'abc': not a number\n" + two},
	    {"", "1\n" + std::string(5000, 'x') + "\n2\n",
	     one + "tavo-roots: line 2: '" + forty +
	         "'... (more than 4096 bytes): line too long\n" + two},
	    {"1 abc 2", "",
	     one + "tavo-roots: argument 2: 'abc': not a number\n" + two},
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.args + " <<< '" + r.input.substr(0, 10) + "'");
		Coprocess tool(r.args, true);
		ASSERT_TRUE(tool.write(r.input));
		tool.close_input();
		EXPECT_EQ(tool.read_rest(), r.merged);
		EXPECT_EQ(tool.wait(), 1);
	}
}

// --rounding evaluates the roots in that mode, as the library would in a
// caller that set it; numbers are read and printed exactly all the same.
TEST(Cli, RoundingModeOption)
{
	const double args[] = {1.0, 2.0, 0x1.fffffffffffffp-541, 1e300};
	for (auto m : tavo_test::all_modes) {
		std::string name = m.name;
		name.erase(std::remove(name.begin(), name.end(), '-'),
		           name.end());
		if (name == "tonearest")
			name = "nearest";
		std::string want, list;
		for (double a : args) {
			double c, q;
			{
				tavo_test::RoundingGuard guard(m.mode);
				c = _TavoCubeRoot(a);
				q = _TavoSquareRoot(a);
			}
			want += tavo_test::hex(a) + "\t" + tavo_test::hex(c) +
			        "\t" + tavo_test::hex(q) + "\n";
			list += ' ';
			list += tavo_test::hex(a);
		}
		SCOPED_TRACE(name);
		Output o = run("--hex --rounding=" + name + list);
		EXPECT_EQ(o.out, want);
		EXPECT_EQ(o.status, 0);
	}
}

// A failed write or read is reported, never taken for success or for the
// end of the input.
TEST(Cli, InputAndOutputFailuresAreReported)
{
	// A closed descriptor is tested natively only: an emulator opens
	// files of its own, which take the lowest free descriptor.
	const bool emulated = std::string(TAVO_RUN_PREFIX) != "";
	const struct {
		const char *tail, *message;
		bool closes;
	} failures[] = {
	    {"2 >/dev/full", "error writing standard output: No space left",
	     false},
	    {"2 >&-", "error writing standard output: Bad file descriptor",
	     true},
	    {"<<in> >/dev/full", "error writing standard output: No space left",
	     false},
	    {"--help >/dev/full", "error writing standard output", false},
	    {"</", "error reading standard input: Is a directory", false},
	    {"<&-", "error reading standard input: Bad file descriptor", true},
	};
	std::string many;
	for (int i = 1; i <= 100000; ++i)
		many += std::to_string(i) + "\n";
	for (const auto &f : failures) {
		if (f.closes && emulated)
			continue;
		SCOPED_TRACE(f.tail);
		Output o = run_shell(f.tail, many);
		EXPECT_NE(o.err.find(std::string("tavo-roots: ") + f.message),
		          std::string::npos)
		    << o.err;
		EXPECT_EQ(o.status, 1);
	}
}

} // namespace
