// SPDX-License-Identifier: MIT
// A fingerprint of the bits: both roots of a fixed list of arguments in all
// four rounding modes, folded into one digest per function and mode.  The
// expected fingerprint, made once on x86-64 by tools/tavo_digest.cpp, is
// kept in tests/digest/expected.bin, so that any machine, compiler or
// change that moves a single bit is caught, even one that moves every
// machine at once.
//
// File format (integers little-endian): "TAVODIG1", the number of
// arguments n (4 bytes), the 8 digests (8 bytes each, cbrt then sqrt, each
// in the order of tavo_fp::all_modes), then for each argument 8 locator
// bytes, one per function and mode: the low byte of the mixed result.  The
// digests decide; the locator bytes only point at the first argument whose
// result differs (a difference has a 1 in 256 chance of hiding from them).
#ifndef TAVO_SUPPORT_DIGEST_H
#define TAVO_SUPPORT_DIGEST_H

#include "corpus.h"
#include "rounding.h"

#include "tavo/roots.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tavo_digest
{

constexpr int modes = 4;
constexpr int slots = 2 * modes; // cbrt in each mode, then sqrt

inline const char *slot_name(int slot)
{
	static const std::string names[slots] = {
	    std::string("cbrt ") + tavo_fp::all_modes[0].name,
	    std::string("cbrt ") + tavo_fp::all_modes[1].name,
	    std::string("cbrt ") + tavo_fp::all_modes[2].name,
	    std::string("cbrt ") + tavo_fp::all_modes[3].name,
	    std::string("sqrt ") + tavo_fp::all_modes[0].name,
	    std::string("sqrt ") + tavo_fp::all_modes[1].name,
	    std::string("sqrt ") + tavo_fp::all_modes[2].name,
	    std::string("sqrt ") + tavo_fp::all_modes[3].name,
	};
	return names[slot].c_str();
}

// The list: both ends and the middle of every binade of both signs (NaN and
// infinity patterns included), 2048 tiny cube-root arguments around the
// mended ranges, and random 64-bit patterns; 32768 in all.
inline std::vector<double> arguments()
{
	std::vector<double> v = tavo_args::every_binade(0x61657374, 0);
	std::vector<double> tiny = tavo_args::tiny_cube_root_arguments();
	v.insert(v.end(), tiny.begin(), tiny.begin() + 2048);
	std::vector<double> random = tavo_args::random_bit_patterns(
	    0x64696765, 32768 - static_cast<long>(v.size()));
	v.insert(v.end(), random.begin(), random.end());
	return v;
}

// NaNs differ in sign and payload between machines (x86-64 makes the
// negative default NaN for inf - inf, most others the positive one); they
// all count as one value.
inline std::uint64_t canonical(double x)
{
	return x != x ? 0x7ff8000000000000ull : tavo_fp::bits(x);
}

// splitmix64's finaliser: every input bit moves every output bit.
inline std::uint64_t mix(std::uint64_t z)
{
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
	return z ^ (z >> 31);
}

struct Fingerprint {
	std::vector<std::uint64_t> digest = std::vector<std::uint64_t>(slots);
	std::vector<std::uint8_t> locator; // slots bytes per argument
	std::vector<double> results;       // this machine's, slots per argument
};

// Each rounding mode on a thread of its own.
inline Fingerprint fingerprint(const std::vector<double> &args)
{
	Fingerprint f;
	f.locator.resize(args.size() * slots);
	f.results.resize(args.size() * slots);
	std::vector<std::thread> threads;
	for (int m = 0; m < modes; ++m)
		threads.emplace_back([&, m] {
			tavo_fp::RoundingGuard guard(
			    tavo_fp::all_modes[m].mode);
			for (std::size_t i = 0; i < args.size(); ++i) {
				f.results[i * slots + m] =
				    _TavoCubeRoot(args[i]);
				f.results[i * slots + modes + m] =
				    _TavoSquareRoot(args[i]);
			}
		});
	for (auto &t : threads)
		t.join();
	for (std::size_t i = 0; i < args.size(); ++i)
		for (int s = 0; s < slots; ++s) {
			std::uint64_t h =
			    mix(canonical(f.results[i * slots + s]));
			f.digest[static_cast<std::size_t>(s)] =
			    mix(f.digest[static_cast<std::size_t>(s)] ^ h);
			f.locator[i * slots + static_cast<std::size_t>(s)] =
			    static_cast<std::uint8_t>(h);
		}
	return f;
}

inline void put_le(std::string &out, std::uint64_t v, int bytes)
{
	for (int b = 0; b < bytes; ++b)
		out += static_cast<char>((v >> (8 * b)) & 0xff);
}

inline std::uint64_t get_le(const std::string &in, std::size_t at, int bytes)
{
	std::uint64_t v = 0;
	for (int b = bytes - 1; b >= 0; --b)
		v = v << 8 | static_cast<unsigned char>(
		                 in[at + static_cast<std::size_t>(b)]);
	return v;
}

inline std::string serialise(const Fingerprint &f, std::size_t n)
{
	std::string out = "TAVODIG1";
	put_le(out, n, 4);
	for (std::uint64_t d : f.digest)
		put_le(out, d, 8);
	out.append(f.locator.begin(), f.locator.end());
	return out;
}

// False when `data` is not a fingerprint of n arguments.
inline bool parse(const std::string &data, std::size_t n, Fingerprint &f)
{
	const std::size_t header = 8 + 4 + 8 * slots;
	if (data.size() != header + n * slots ||
	    data.compare(0, 8, "TAVODIG1") != 0 || get_le(data, 8, 4) != n)
		return false;
	for (int s = 0; s < slots; ++s)
		f.digest[static_cast<std::size_t>(s)] =
		    get_le(data, 12 + 8 * static_cast<std::size_t>(s), 8);
	f.locator.assign(data.begin() + static_cast<long>(header), data.end());
	return true;
}

} // namespace tavo_digest

#endif
