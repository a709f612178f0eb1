# SPDX-License-Identifier: MIT
# x86-64 Linux, the host's own compilers, with the test programs run under
# qemu-user as a Nehalem (SSE4.2 and POPCNT, no AVX): the array functions
# then choose the SSE2 kernel and the kernel tests skip the AVX ones, which
# a processor with AVX never shows.  Naming a system makes CMake take this
# for a cross build, the only kind whose tests it starts through
# CMAKE_CROSSCOMPILING_EMULATOR.
#
# The model is spelled with its version: qemu warns on standard error about
# every CPUID feature a model asks for that its emulator (TCG) lacks, and
# those lines break the tests that compare a program's output.  Nehalem-v1
# asks for none; Nehalem-v2 adds speculation control, which TCG does not
# emulate, and the bare "Nehalem" is an alias whose version qemu may
# change.  (The
# property check=off would silence the warnings, and with them the news
# that a feature asked for is missing.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(TAVO_QEMU NAMES qemu-x86_64-static qemu-x86_64)
if(NOT TAVO_QEMU)
	# Run natively the tests would prove nothing about a processor
	# without AVX.
	message(FATAL_ERROR "qemu-x86_64 (qemu-user-static) is needed to run "
		"the tests as a processor without AVX")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVO_QEMU} -cpu Nehalem-v1)
