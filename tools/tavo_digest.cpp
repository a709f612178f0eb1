// SPDX-License-Identifier: MIT
// tavo-digest: writes the fingerprint of the roots' bits
// (support/digest.h) that the digest test compares every build with.  Run once,
// on x86-64, when the bits are meant to change:
//
//   build/default/tools/tavo-digest tests/digest/expected.bin

#include "digest.h"

#include <cinttypes>
#include <cstdio>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: tavo-digest FILE\n");
		return 2;
	}
	const std::vector<double> args = tavo_digest::arguments();
	const tavo_digest::Fingerprint f = tavo_digest::fingerprint(args);
	const std::string data = tavo_digest::serialise(f, args.size());
	std::FILE *out = std::fopen(argv[1], "wb");
	if (!out ||
	    std::fwrite(data.data(), 1, data.size(), out) != data.size() ||
	    std::fclose(out) != 0) {
		std::perror(argv[1]);
		return 1;
	}
	for (int s = 0; s < tavo_digest::slots; ++s)
		std::printf("%-18s %016" PRIx64 "\n", tavo_digest::slot_name(s),
		            f.digest[static_cast<std::size_t>(s)]);
	return 0;
}
