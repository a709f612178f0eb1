// The command-line program, run as a user would run it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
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

// Runs tavo-roots with fixed arguments (quoted by the caller) and the given
// standard input.
Output run(const std::string &args, const std::string &input = "")
{
	char dir[] = "/tmp/tavo-cli-XXXXXX";
	EXPECT_NE(mkdtemp(dir), nullptr);
	std::string d = dir;
	std::ofstream(d + "/in") << input;
	std::string cmd = std::string("'") + TAVO_ROOTS_TOOL + "' " + args +
	                  " <" + d + "/in >" + d + "/out 2>" + d + "/err";
	int raw = std::system(cmd.c_str());
	Output o{slurp(d + "/out"), slurp(d + "/err"),
	         WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
	std::remove((d + "/in").c_str());
	std::remove((d + "/out").c_str());
	std::remove((d + "/err").c_str());
	rmdir(dir);
	return o;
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
	Output o = run("", "8\n\n2x\n1e400\n--1\n0x\n64\n");
	EXPECT_EQ(o.out, "8\t2\t2.82842712474619\n"
	                 "64\t4\t8\n");
	EXPECT_EQ(o.err,
	          "tavo-roots: line 2: '': empty input\n"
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
	EXPECT_EQ(h.status, 0);

	Output u = run("--frobnicate 8");
	EXPECT_EQ(u.out, "");
	EXPECT_NE(u.err.find("unknown option '--frobnicate'"),
	          std::string::npos);
	EXPECT_EQ(u.status, 2);
}

} // namespace
