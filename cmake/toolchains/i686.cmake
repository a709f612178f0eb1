# SPDX-License-Identifier: MIT
# i686 Linux with Debian's g++-i686-linux-gnu (see debian-cross.cmake).
#
# An x86-64 kernel with 32-bit support runs i686 programs itself: the
# "emulator" is then just the target's dynamic loader with the sysroot's
# libraries, and the tests run on the real processor.  qemu-i386 is the
# fallback; its threads can stall, so the multi-threaded tests may hang
# there.
set(TAVO_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVO_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

set(_tavo_loader /usr/${TAVO_TRIPLE}/lib/ld-linux.so.2)
if(EXISTS ${_tavo_loader})
	execute_process(COMMAND ${_tavo_loader} --version
		RESULT_VARIABLE _tavo_rc OUTPUT_QUIET ERROR_QUIET)
	if(_tavo_rc EQUAL 0)
		set(CMAKE_CROSSCOMPILING_EMULATOR ${_tavo_loader}
			--library-path /usr/${TAVO_TRIPLE}/lib)
	endif()
endif()
