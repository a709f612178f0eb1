// tavo-roots: print the cube root and square root of numbers given on the
// command line or, with none, read one per line from standard input.

#include "tavo/roots.h"

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace
{

const char usage[] =
    "usage: tavo-roots [--hex] [--] [NUMBER...]\n"
    "\n"
    "For each NUMBER print one line: the number, its cube root and its square\n"
    "root, separated by tabs, each as the shortest decimal that reads back to\n"
    "the same double.  With no NUMBER, read numbers from standard input, one\n"
    "per line.\n"
    "\n"
    "Numbers are decimal (27, -8, 1e-300), hex-float (0x1p-1074, -0x1.8p3),\n"
    "inf, -inf or nan, with an optional sign and surrounding blanks.  A NaN\n"
    "result prints as nan whatever its sign bit.\n"
    "\n"
    "  --hex    print hex-float (0x1.8p+1) instead of decimal\n"
    "  --help   show this text\n"
    "  --       end of options (for numbers that start with '-')\n"
    "\n"
    "An input that is empty, has text after the number, or lies outside the\n"
    "range of a double is reported on standard error with its argument or\n"
    "line number; the other inputs are still answered, and the exit status is\n"
    "1.  The exit status is 2 for an unknown option, 0 otherwise.\n";

struct Parsed {
	double value = 0.0;
	const char *error = nullptr; // null when value is good
};

Parsed parse(std::string_view text)
{
	constexpr std::string_view blanks = " \t\r\n\v\f";
	std::size_t first = text.find_first_not_of(blanks);
	if (first == std::string_view::npos)
		return {0.0, "empty input"};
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
	}
	// from_chars takes a '-' of its own; one sign is all we accept.
	if (text.empty() || text[0] == '+' || text[0] == '-')
		return {0.0, "not a number"};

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

std::string format(double x, bool hex)
{
	if (x != x)
		return "nan";
	char buf[64];
	char *p = buf;
	if (hex) {
		// to_chars writes hex-float without the 0x that C and the
		// parser above use; put it after the sign.
		if (x < 0.0 || (x == 0.0 && 1.0 / x < 0.0)) {
			*p++ = '-';
			x = -x;
		}
		if (x - x == 0.0) { // finite
			*p++ = '0';
			*p++ = 'x';
		}
		p = std::to_chars(p, buf + sizeof buf, x,
		                  std::chars_format::hex)
		        .ptr;
	} else {
		p = std::to_chars(p, buf + sizeof buf, x).ptr;
	}
	return std::string(buf, p);
}

// Quote input for an error message, with control and non-ASCII bytes as
// \xNN so that odd input cannot drive the terminal.
std::string quote(std::string_view text)
{
	std::string out = "'";
	for (unsigned char c : text) {
		if (c >= 0x20 && c < 0x7f && c != '\\') {
			out += static_cast<char>(c);
		} else {
			char esc[8];
			std::snprintf(esc, sizeof esc, "\\x%02x", c);
			out += esc;
		}
	}
	return out + "'";
}

// Answer one input; false when it could not be read.
bool answer(std::string_view text, const char *where, long index, bool hex)
{
	Parsed in = parse(text);
	if (in.error) {
		std::cerr << "tavo-roots: " << where << ' ' << index << ": "
		          << quote(text) << ": " << in.error << '\n';
		return false;
	}
	std::cout << format(in.value, hex) << '\t'
	          << format(_TavoCubeRoot(in.value), hex) << '\t'
	          << format(_TavoSquareRoot(in.value), hex) << '\n';
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	bool hex = false;
	bool options_done = false;
	std::vector<const char *> numbers;
	for (int i = 1; i < argc; ++i) {
		std::string_view arg = argv[i];
		if (options_done || arg.size() < 2 || arg[0] != '-' ||
		    (arg[1] != '-' && arg != "-h")) {
			numbers.push_back(argv[i]); // "-8" is a number
		} else if (arg == "--") {
			options_done = true;
		} else if (arg == "--hex") {
			hex = true;
		} else if (arg == "--help" || arg == "-h") {
			std::cout << usage;
			return 0;
		} else {
			std::cerr << "tavo-roots: unknown option " << quote(arg)
			          << "\n"
			          << usage;
			return 2;
		}
	}

	bool ok = true;
	if (!numbers.empty()) {
		for (std::size_t k = 0; k < numbers.size(); ++k)
			ok &= answer(numbers[k], "argument",
			             static_cast<long>(k + 1), hex);
	} else {
		std::string line;
		for (long n = 1; std::getline(std::cin, line); ++n)
			ok &= answer(line, "line", n, hex);
	}
	std::cout.flush();
	return ok ? 0 : 1;
}
