// SPDX-License-Identifier: MIT
// tavo-roots: print the cube root and square root of numbers given on the
// command line or, with none, read one per line from standard input.
//
// As a filter it reads and writes in large blocks and takes the roots of a
// block of numbers at once with the array functions (the roots, not the
// I/O, should be what a run costs), and it never takes a failed read for
// the end of the input nor a failed write for success: either is reported
// and the exit status is 1.  A block is cut short whenever the input runs
// dry: each line is answered, and standard output written, before a read
// that may wait, so that a coprocess or a person at a terminal gets each
// answer as soon as its line is in; and the answers before an error
// message are written before it, so that with 2>&1 everything stays in
// the input's order.

#include "rounding_modes.h"
#include "tavo/kernel.h"
#include "tavo/roots.h"

#include <cerrno>
#include <cfenv>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

#define TAVO_STR2(x) #x
#define TAVO_STR(x) TAVO_STR2(x)
const char version[] = "tavo-roots " TAVO_STR(TAVO_VERSION_MAJOR) "." TAVO_STR(
    TAVO_VERSION_MINOR) "." TAVO_STR(TAVO_VERSION_PATCH) "\n";

// Longer lines are not numbers: the exact decimal expansion of a double
// runs to about 1,100 characters.
constexpr std::size_t longest_line = 4096;

const char usage[] =
    "usage: tavo-roots [--hex] [--rounding MODE] [--] [NUMBER...]\n"
    "\n"
    "For each NUMBER print one line: the number, its cube root and its square\n"
    "root, separated by tabs, each as the shortest decimal that reads back to\n"
    "the same double.  With no NUMBER, read numbers from standard input, one\n"
    "per line (a UTF-8 byte-order mark at the start of the input is skipped);\n"
    "a blank line (nothing but spaces and tabs) is answered with a blank "
    "line,\n"
    "so that the output keeps the input's lines.  Each line is answered as "
    "soon\n"
    "as it has arrived: whenever no more input is waiting, the answers so far\n"
    "are written out before the program waits for more.\n"
    "\n"
    "Numbers are decimal (27, -8, 1e-300), hex-float (0x1p-1074, -0x1.8p3),\n"
    "inf, -inf or nan, with an optional sign and surrounding blanks.  A NaN\n"
    "result prints as nan whatever its sign bit.\n"
    "\n"
    "  --hex                print hex-float (0x1.8p+1) instead of decimal\n"
    "  --rounding MODE, --rounding=MODE\n"
    "                       compute the roots in rounding mode MODE: nearest\n"
    "                       (the default), upward, downward or towardzero;\n"
    "                       numbers are read and printed exactly either way\n"
    "  --help, -h           show this text\n"
    "  --version            show the version, and on a second line the array\n"
    "                       kernel this processor runs and those built in:\n"
    "                       kernel: NAME (built in: NAME...)\n"
    "  --                   end of options\n"
    "\n"
    "An argument that starts with '-' is an option unless a digit, '.', inf\n"
    "or nan follows the '-' (-8, -.5, -inf are numbers; -x is an unknown\n"
    "option).  No file is read: '-' alone is a usage error, since standard\n"
    "input is read when no NUMBER is given.\n"
    "\n"
    "An input that is not a number (0xinf and 0xnan are not), has text after\n"
    "the number, lies outside the range of a double (1e400, and 1e-400 or\n"
    "0x1p-1075, which would read as zero), an empty argument, or a line of\n"
    "more than 4096 bytes is reported on standard error with its line number\n"
    "or its position on the command line and at most its first 40 bytes, "
    "after\n"
    "the answers to the inputs before it (so that with 2>&1 the two streams\n"
    "keep the input's order); the other inputs are still answered, and the\n"
    "exit status is 1.  A failure to read standard input or to write standard\n"
    "output is reported and ends the run with exit status 1.  The exit status\n"
    "is 2 for a usage error (an unknown option or rounding mode, or '-'), 0\n"
    "otherwise.\n";

// ---- parsing ----------------------------------------------------------

struct Parsed {
	double value = 0.0;
	const char *error = nullptr; // null when value is good
};

// The error of an input of nothing but blanks.
const char empty[] = "empty input";

bool is_hex_digit(char c)
{
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
	       (c >= 'A' && c <= 'F');
}

Parsed parse(std::string_view text)
{
	constexpr std::string_view blanks = " \t\r\n\v\f";
	std::size_t first = text.find_first_not_of(blanks);
	if (first == std::string_view::npos)
		return {0.0, empty};
	text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

	bool negative = false;
	if (text[0] == '+' || text[0] == '-') {
		negative = text[0] == '-';
		text.remove_prefix(1);
	}
	auto format = std::chars_format::general;
	if (text.size() > 1 && text[0] == '0' &&
	    (text[1] == 'x' || text[1] == 'X')) {
		format = std::chars_format::hex;
		text.remove_prefix(2);
		// from_chars would take "inf" and "nan" here too; after 0x
		// only hex digits and the point make a number.
		if (text.empty() || !(is_hex_digit(text[0]) || text[0] == '.'))
			return {0.0, "not a number"};
	}
	// from_chars takes a '-' of its own; one sign is all we accept.
	if (text.empty() || text[0] == '+' || text[0] == '-')
		return {0.0, "not a number"};

	// An exponent takes one optional sign and then digits; libstdc++'s
	// hex from_chars also takes "p+-3", which strtod does not (its decimal
	// from_chars stops before "e+-3", which is then text after the number).
	std::size_t exp = format == std::chars_format::hex
	                      ? text.find_first_of("pP")
	                      : std::string_view::npos;
	if (exp != std::string_view::npos) {
		std::size_t digit = exp + 1;
		if (digit < text.size() &&
		    (text[digit] == '+' || text[digit] == '-'))
			++digit;
		if (digit >= text.size() || text[digit] < '0' ||
		    text[digit] > '9')
			return {0.0, "text after the number"};
	}
	double value = 0.0;
	auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(),
	                                 value, format);
	if (ec == std::errc::result_out_of_range)
		return {0.0, "out of the range of a double"};
	if (ec != std::errc() || end == text.data())
		return {0.0, "not a number"};
	if (end != text.data() + text.size())
		return {0.0, "text after the number"};
	return {negative ? -value : value, nullptr};
}

// ---- output -----------------------------------------------------------

// Standard output in blocks of 64 KiB.  The first failed write is kept
// (errno) and everything after it is dropped; the caller stops then.
class Output
{
      public:
	bool failed() const
	{
		return error_ != 0;
	}
	int error() const
	{
		return error_;
	}
	// Room for one line of output.
	char *reserve(std::size_t n)
	{
		if (sizeof buf_ - used_ < n)
			flush();
		return buf_ + used_;
	}
	void commit(char *end)
	{
		used_ = static_cast<std::size_t>(end - buf_);
	}
	void put(std::string_view s)
	{
		while (!s.empty() && !failed()) {
			std::size_t n = std::min(s.size(), sizeof buf_ - used_);
			std::memcpy(buf_ + used_, s.data(), n);
			used_ += n;
			s.remove_prefix(n);
			if (used_ == sizeof buf_)
				flush();
		}
	}
	void flush()
	{
		std::size_t done = 0;
		while (done < used_ && !failed()) {
			ssize_t n = ::write(1, buf_ + done, used_ - done);
			if (n > 0)
				done += static_cast<std::size_t>(n);
			else if (n < 0 && errno != EINTR)
				error_ = errno;
			else if (n == 0)
				error_ = EIO;
		}
		used_ = 0;
	}

      private:
	char buf_[1 << 16];
	std::size_t used_ = 0;
	int error_ = 0;
};

// Writes x into [p, end) and returns the new end; end - p >= 40 suffices.
char *format(char *p, char *end, double x, bool hex)
{
	if (x != x) {
		std::memcpy(p, "nan", 3);
		return p + 3;
	}
	if (!hex)
		return std::to_chars(p, end, x).ptr;
	// to_chars writes hex-float without the 0x that C and the parser
	// above use; put it after the sign.
	if (x < 0.0 || (x == 0.0 && 1.0 / x < 0.0)) {
		*p++ = '-';
		x = -x;
	}
	if (x - x == 0.0) { // finite
		*p++ = '0';
		*p++ = 'x';
	}
	return std::to_chars(p, end, x, std::chars_format::hex).ptr;
}

// ---- one input --------------------------------------------------------

// Bad input is quoted up to this many bytes, then its length is given.
constexpr std::size_t quoted_bytes = 40;

// Quote input for an error message, with control and non-ASCII bytes as
// \xNN so that odd input cannot drive the terminal.
std::string quote(std::string_view text)
{
	std::string out = "'";
	for (unsigned char c : text.substr(0, quoted_bytes)) {
		if (c >= 0x20 && c < 0x7f && c != '\\') {
			out += static_cast<char>(c);
		} else {
			char esc[8];
			std::snprintf(esc, sizeof esc, "\\x%02x", c);
			out += esc;
		}
	}
	out += "'";
	if (text.size() > quoted_bytes)
		out += "... (" + std::to_string(text.size()) + " bytes)";
	return out;
}

struct Settings {
	bool hex = false;
	int rounding = FE_TONEAREST;
};

// Inputs in order, answered a block at a time: the numbers' roots are
// taken with the array functions, in the chosen rounding mode (only the
// roots: reading and printing stay exact).
class Answers
{
      public:
	Answers(const Settings &set, Output &out) : set_(set), out_(out)
	{
	}

	// One input line: a number, or a blank line (nothing but blanks),
	// answered with a blank line.  False (and a message) for anything
	// else.
	bool line(std::string_view text, long position)
	{
		Parsed in = parse(text);
		if (in.error == empty) {
			lines_.push_back(false);
			if (lines_.size() >= 2 * block)
				flush();
			return true;
		}
		return take(in, text, "line", position);
	}

	// One command-line argument, the empty one an error too.
	bool argument(std::string_view text, long position)
	{
		return take(parse(text), text, "argument", position);
	}

	// The roots of the inputs so far, formatted into the output.
	void flush()
	{
		if (lines_.empty())
			return;
		const std::size_t n = values_.size();
		cbrt_.resize(n);
		sqrt_.resize(n);
		if (set_.rounding != FE_TONEAREST)
			std::fesetround(set_.rounding);
		_TavoCubeRootArray(n, values_.data(), cbrt_.data());
		_TavoSquareRootArray(n, values_.data(), sqrt_.data());
		if (set_.rounding != FE_TONEAREST)
			std::fesetround(FE_TONEAREST);
		std::size_t k = 0;
		for (bool is_number : lines_) {
			if (out_.failed())
				break;
			if (!is_number) {
				out_.put("\n");
				continue;
			}
			// Three numbers of at most 32 characters, two tabs
			// and a newline.
			char *p = out_.reserve(3 * 40);
			char *end = p + 3 * 40;
			p = format(p, end, values_[k], set_.hex);
			*p++ = '\t';
			p = format(p, end, cbrt_[k], set_.hex);
			*p++ = '\t';
			p = format(p, end, sqrt_[k], set_.hex);
			*p++ = '\n';
			out_.commit(p);
			++k;
		}
		values_.clear();
		lines_.clear();
	}

	// The answers so far, written out: before standard error gets a
	// message, and before a read that may wait.
	void deliver()
	{
		flush();
		out_.flush();
	}

      private:
	bool take(const Parsed &in, std::string_view text, const char *where,
	          long position)
	{
		if (in.error) {
			deliver();
			std::fprintf(stderr, "tavo-roots: %s %ld: %s: %s\n",
			             where, position, quote(text).c_str(),
			             in.error);
			return false;
		}
		values_.push_back(in.value);
		lines_.push_back(true);
		if (values_.size() == block)
			flush();
		return true;
	}

	static constexpr std::size_t block = 4096;
	const Settings &set_;
	Output &out_;
	std::vector<double> values_, cbrt_, sqrt_;
	std::vector<bool> lines_; // a number, or a blank line
};

// Whether a read of standard input would return at once.  A regular file
// always would; a pipe or terminal when data (or its end) is waiting.
bool input_waiting()
{
	pollfd in = {0, POLLIN, 0};
	return ::poll(&in, 1, 0) == 1 && (in.revents & (POLLIN | POLLHUP));
}

// Reads standard input in blocks and answers each line.  Returns false when
// a line was bad; a read error is reported and ends the input.  Each byte is
// searched for a newline once, and a line is kept only up to longest_line
// bytes: past that it is reported and skipped to its end.  Lines that came
// in together are answered together, and all of them are written out
// before a read that would wait for more.
bool filter(Answers &answers, Output &out, bool &read_failed)
{
	std::vector<char> buf(1 << 16);
	std::size_t kept = 0;     // bytes of an unfinished line at buf's start
	std::size_t skipping = 0; // bytes of a too long line seen so far
	std::string too_long;     // its first bytes, for the message
	bool ok = true, bom_checked = false, at_end = false;
	long line = 1;
	auto answer = [&](std::string_view text) {
		ok &= answers.line(text, line++);
	};
	auto report_too_long = [&] {
		answers.deliver();
		std::fprintf(stderr,
		             "tavo-roots: line %ld: %s... (more than %zu "
		             "bytes): line too long\n",
		             line++, quote(too_long.substr(0, 40)).c_str(),
		             longest_line);
		ok = false;
		skipping = 0;
	};
	bool delivered = true; // nothing waits to be answered or written
	while (!at_end && !out.failed()) {
		if (!delivered && !input_waiting()) {
			answers.deliver();
			delivered = true;
		}
		ssize_t n = ::read(0, buf.data() + kept, buf.size() - kept);
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0) {
			answers.deliver();
			std::fprintf(
			    stderr,
			    "tavo-roots: error reading standard input: "
			    "%s\n",
			    std::strerror(errno));
			read_failed = true;
			break;
		}
		at_end = n == 0;
		std::size_t fresh = kept; // where the unsearched bytes begin
		std::string_view data(buf.data(),
		                      kept + static_cast<std::size_t>(n));
		if (!bom_checked) {
			// Wait for more only while the bytes could still
			// be a mark: "8\n" alone is a line to answer.
			constexpr std::string_view bom = "\xef\xbb\xbf";
			if (data.size() < 3 && !at_end &&
			    bom.substr(0, data.size()) == data) {
				kept = data.size();
				continue;
			}
			/* The bytes held back for this were not searched. */
			bom_checked = true;
			fresh = 0;
			if (data.substr(0, 3) == "\xef\xbb\xbf")
				data.remove_prefix(3);
		}
		std::size_t start = 0;
		for (std::size_t nl;
		     (nl = data.find('\n', fresh)) != std::string_view::npos;
		     start = fresh = nl + 1) {
			if (!skipping && nl - start > longest_line) {
				too_long.assign(data.substr(start, 40));
				skipping = nl - start;
			}
			if (skipping) {
				report_too_long();
				continue;
			}
			answer(data.substr(start, nl - start));
			delivered = false;
			if (out.failed())
				return ok;
		}
		std::string_view rest = data.substr(start);
		if (skipping) {
			skipping += rest.size();
			rest = {};
		} else if (rest.size() > longest_line) {
			too_long.assign(rest.substr(0, 40));
			skipping = rest.size();
			rest = {};
		}
		if (at_end) {
			if (skipping)
				report_too_long();
			else if (!rest.empty())
				answer(rest);
			break;
		}
		/* (A line being skipped leaves an empty, null view.) */
		if (!rest.empty())
			std::memmove(buf.data(), rest.data(), rest.size());
		kept = rest.size();
		if (kept == buf.size())
			buf.resize(2 * buf.size());
	}
	answers.flush();
	return ok;
}

// An argument that starts with '-' is a number when a digit, '.', inf or nan
// follows the sign.
bool looks_like_number(std::string_view arg)
{
	if (arg.size() < 2 || arg[0] != '-')
		return true;
	char c = arg[1];
	if ((c >= '0' && c <= '9') || c == '.')
		return true;
	std::string rest;
	for (char ch : arg.substr(1, 3))
		rest += static_cast<char>(ch | 0x20); // ASCII lower case
	return rest == "inf" || rest == "nan";
}

using tavo_tools::Mode;
using tavo_tools::modes;

// One line saying what was wrong, and where to look.
int usage_error(const std::string &what)
{
	std::fprintf(stderr, "tavo-roots: %s\nTry 'tavo-roots --help'.\n",
	             what.c_str());
	return 2;
}

// The version, then the array kernel the array functions take on this
// processor and those built in, best first: the kernel decides how soon the
// roots come, never their bits, but it is what a timing depends on.  The
// tool is linked with the library's own objects, so this is the choice the
// library makes.  A kernel whose instruction set the compiler lacks is in
// the list as a stub that never runs, and is not built in.
std::string version_text()
{
	std::string text = version;
	text += "kernel: ";
	text += tavo::best_kernel().name;
	text += " (built in:";
	for (const tavo::Kernel *k : tavo::kernels())
		if (k->runs_here != tavo::never_runs) {
			text += ' ';
			text += k->name;
		}
	text += ")\n";
	return text;
}

// Reports a failed write; true when there was one.
bool report_output(Output &out)
{
	out.flush();
	if (!out.failed())
		return false;
	std::fprintf(stderr, "tavo-roots: error writing standard output: %s\n",
	             std::strerror(out.error()));
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	Settings set;
	bool options_done = false;
	std::vector<int> numbers; // their positions in argv
	Output out;
	for (int i = 1; i < argc; ++i) {
		std::string_view arg = argv[i];
		if (arg == "-") {
			// Elsewhere "-" names standard input; here no
			// argument is a file, and none is needed for it.
			return usage_error("'-' is not a number: standard "
			                   "input is read when no NUMBER is "
			                   "given");
		} else if (options_done || looks_like_number(arg)) {
			numbers.push_back(i);
		} else if (arg == "--") {
			options_done = true;
		} else if (arg == "--hex") {
			set.hex = true;
		} else if (arg == "--rounding" ||
		           arg.substr(0, 11) == "--rounding=") {
			std::string_view name;
			if (arg == "--rounding") {
				if (i + 1 == argc)
					return usage_error(
					    "--rounding needs a mode: nearest, "
					    "upward, downward or towardzero");
				name = argv[++i];
			} else {
				name = arg.substr(11);
			}
			const Mode *m = nullptr;
			for (const Mode &candidate : modes)
				if (name == candidate.name)
					m = &candidate;
			if (!m)
				return usage_error("unknown rounding mode " +
				                   quote(name));
			set.rounding = m->mode;
		} else if (arg == "--help" || arg == "-h") {
			out.put(usage);
			return report_output(out) ? 1 : 0;
		} else if (arg == "--version") {
			out.put(version_text());
			return report_output(out) ? 1 : 0;
		} else {
			return usage_error("unknown option " + quote(arg));
		}
	}

	bool ok = true;
	Answers answers(set, out);
	if (!numbers.empty()) {
		for (int i : numbers)
			ok &= answers.argument(argv[i], i);
		answers.flush();
	} else {
		bool read_failed = false;
		ok = filter(answers, out, read_failed) && !read_failed;
	}
	if (report_output(out))
		ok = false;
	return ok ? 0 : 1;
}
