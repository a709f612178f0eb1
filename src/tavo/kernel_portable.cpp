// SPDX-License-Identifier: MIT
/*
 * The portable kernel: the lanes' algorithm (lanes.h and the files beside
 * it) in the portable words (words_portable.h), plain C++ on eight lanes,
 * each lane the scalar operation, the divide included.  Runs on every
 * processor; the last of the list.
 */

#include "kernel.h"
#include "words_portable.h"

#include "lanes_kernel.h"

namespace tavo
{
namespace
{

using W = PortableWords;

} // namespace

extern const Kernel portable_kernel = lanes::kernel<W>("portable", always_runs);

} // namespace tavo
