# SPDX-License-Identifier: MIT
# s390x Linux with Debian's g++-s390x-linux-gnu and qemu-s390x (see debian-cross.cmake).
set(TAVO_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TAVO_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
