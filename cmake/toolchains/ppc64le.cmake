# SPDX-License-Identifier: MIT
# ppc64le Linux with Debian's g++-powerpc64le-linux-gnu and qemu-ppc64le (see debian-cross.cmake).
set(TAVO_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TAVO_QEMU_NAME qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
