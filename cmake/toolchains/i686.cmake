# i686 Linux with Debian's g++-i686-linux-gnu and qemu-i386 (see debian-cross.cmake).
set(TAVO_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVO_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
