// The library's source, built with its trace hook on.
#include "trace.h"

#define TAVO_TRACE(n, estimate) ::tavo_trace::step((n), (estimate))
#include "tavo/roots.cpp"
