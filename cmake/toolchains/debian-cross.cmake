# SPDX-License-Identifier: MIT
# Cross compilation with Debian's cross packages (g++-<triple>) and
# qemu-user (qemu-user-static), included by the per-architecture files
# beside this one after they set TAVO_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
#
# Target libraries and headers are looked up only in the cross sysroot
# /usr/<triple>, never in the host's directories; pkg-config sees only the
# target's .pc files, so the host's gmpxx.pc cannot be taken for the
# target's.  Test programs run under qemu-user with that sysroot.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TAVO_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TAVO_TRIPLE}-g++)

# The modes can be set on the command line: the install test finds the
# freshly installed package outside the sysroot.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVO_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
foreach(kind LIBRARY INCLUDE PACKAGE)
	if(NOT DEFINED CMAKE_FIND_ROOT_PATH_MODE_${kind})
		set(CMAKE_FIND_ROOT_PATH_MODE_${kind} ONLY)
	endif()
endforeach()

set(ENV{PKG_CONFIG_LIBDIR}
	"/usr/${TAVO_TRIPLE}/lib/pkgconfig:/usr/lib/${TAVO_TRIPLE}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# A file may name the processor qemu emulates (TAVO_QEMU_CPU), where its
# default would not show what the kernels need.
find_program(TAVO_QEMU NAMES ${TAVO_QEMU_NAME}-static ${TAVO_QEMU_NAME})
if(TAVO_QEMU)
	set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVO_QEMU} -L /usr/${TAVO_TRIPLE})
	if(TAVO_QEMU_CPU)
		list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${TAVO_QEMU_CPU})
	endif()
endif()
