// SPDX-License-Identifier: MIT
/*
 * The scalar roots as the library's own code calls them.
 *
 * _TavoCubeRoot and _TavoSquareRoot are exported, so a call to them by name
 * from another file of the shared library goes through its PLT.  There the
 * dynamic linker may bind it to whatever another object of the process
 * defines under that name (a program's own _TavoCubeRoot, say), and with
 * lazy binding it resolves the call at its first use, running the
 * resolver, which saves the vector registers, on the caller's stack.  The
 * arrays promise the library's own bits within a stack bound, so they call
 * these hidden aliases instead: the static linker binds them to the
 * definitions in roots.cpp, in the shared library and wherever the static
 * one is linked, and the call is a direct one.
 */
#ifndef TAVO_SCALAR_H
#define TAVO_SCALAR_H

extern "C" {
[[gnu::visibility("hidden")]] double _TavoCubeRootLocal(double a) noexcept;
[[gnu::visibility("hidden")]] double _TavoSquareRootLocal(double a) noexcept;
}

#endif
