# SPDX-License-Identifier: MIT
# The shared library needs no C++ runtime and calls nothing: no libstdc++ or
# libgcc_s among the libraries it needs, and no function it takes from
# another object, so nothing of it goes through the PLT (which would bind
# lazily, on the caller's stack, at the first call).  What the toolchain's
# start-up and shut-down code of every shared object refers to is allowed:
# __cxa_finalize, __gmon_start__ and the transactional-memory hooks, all
# weak.  Under the sanitizers their run-time libraries are needed and called,
# and gcov's counters bring libgcov, which calls the C library to write them
# out (INSTRUMENTED), so only the first check is made.
# cmake -DREADELF=... -DLIBRARY=... -DINSTRUMENTED=ON|OFF -P runtime_test.cmake
cmake_policy(SET CMP0057 NEW)
execute_process(COMMAND ${READELF} -d -W ${LIBRARY}
	OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "${READELF} -d failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
foreach(lib IN LISTS needed)
	if(lib MATCHES "libstdc\\+\\+|libgcc_s|libc\\+\\+")
		message(FATAL_ERROR "${LIBRARY} needs a C++ runtime: ${lib}\n${dynamic}")
	endif()
endforeach()
if(INSTRUMENTED)
	message(STATUS "needed: ${needed} (instrumented: calls not checked)")
	return()
endif()

execute_process(COMMAND ${READELF} --dyn-syms -W ${LIBRARY}
	OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "${READELF} --dyn-syms failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(allowed __cxa_finalize __gmon_start__ _ITM_registerTMCloneTable
	_ITM_deregisterTMCloneTable)
set(taken)
foreach(line IN LISTS lines)
	# "Num: Value Size Type Bind Vis Ndx Name", undefined: Ndx is UND.
	if(line MATCHES " UND +([^ @]+)")
		set(name ${CMAKE_MATCH_1})
		if(NOT name IN_LIST allowed)
			list(APPEND taken ${name})
		endif()
	endif()
endforeach()
if(taken)
	message(FATAL_ERROR "${LIBRARY} takes from other objects: ${taken}\n${symbols}")
endif()
message(STATUS "needed: ${needed}; nothing taken from other objects")
