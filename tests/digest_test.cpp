// SPDX-License-Identifier: MIT
// The bits of this build on this machine against the fingerprint made on
// x86-64 (see digest.h).

#include "digest.h"
#include "fp_test.h"

#include <fstream>
#include <sstream>

namespace
{

using tavo_test::hex;

// The digests alone decide the outcome, one per slot; the locators only help to name an argument
// once a digest differs.
TEST(Digest, SameBitsAsOnX86_64)
{
	std::ifstream in(TAVO_DIGEST_FILE, std::ios::binary);
	ASSERT_TRUE(in) << "cannot read " << TAVO_DIGEST_FILE;
	std::stringstream ss;
	ss << in.rdbuf();

	const std::vector<double> args = tavo_digest::arguments();
	tavo_digest::Fingerprint want;
	// The assertion ends the test here if parsing fails, so the loop below never compares against
	// an unfilled fingerprint.
	ASSERT_TRUE(tavo_digest::parse(ss.str(), args.size(), want))
	    << TAVO_DIGEST_FILE << " is not a fingerprint of " << args.size()
	    << " arguments";
	const tavo_digest::Fingerprint got = tavo_digest::fingerprint(args);

	for (int s = 0; s < tavo_digest::slots; ++s) {
		const std::size_t slot = static_cast<std::size_t>(s);
		if (got.digest[slot] == want.digest[slot])
			continue;
		// This text stays when the digests differ but every locator of the slot agrees.
		std::string where = "no single argument found";
		for (std::size_t i = 0; i < args.size(); ++i) {
			// Entries lie argument by argument, one per slot: if slots were 4, argument 2 in slot
			// 1 would be at 2 * 4 + 1 = 9.
			std::size_t at = i * tavo_digest::slots + slot;
			if (got.locator[at] != want.locator[at]) {
				where = "first differing argument #" +
				        std::to_string(i) + ", " +
				        hex(args[i]) + ", gives " +
				        hex(got.results[at]) + " here";
				break;
			}
		}
		ADD_FAILURE() << tavo_digest::slot_name(s) << ": digest "
		              << std::hex << got.digest[slot] << ", expected "
		              << want.digest[slot] << std::dec << "; " << where;
	}
}

} // namespace
