// The library's source, built with its trace hook on.
#include "trace.h"

#define TAVO_TRACE(kind, n, estimate)                                          \
	::tavo_trace::step(::tavo_trace::Kind::kind, (n), (estimate))
#include "tavo/roots.cpp"
