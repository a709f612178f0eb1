# SPDX-License-Identifier: MIT
# What the symbol versions are for: a program that uses the array forms,
# built against this library, records that it needs TAVO_1.1, runs against
# it, and refuses to start against a 1.0 library (the two scalar functions
# under TAVO_1.0 only, same SONAME) instead of failing at its first call.
# cmake -DC_COMPILER=... -DLIBRARY=... -DREADELF=... -DSOURCE_DIR=...
#       -DWORK_DIR=... -P symbol_versions_test.cmake
function(run)
	execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc
		OUTPUT_VARIABLE out ERROR_VARIABLE err)
	set(rc "${rc}" PARENT_SCOPE)
	set(out "${out}" PARENT_SCOPE)
	set(err "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/old)
get_filename_component(libdir ${LIBRARY} DIRECTORY)

# A program of 1.1, linked against this library.
file(WRITE ${WORK_DIR}/app.c [[
#include <stdio.h>
#include <tavo/roots.h>
int main(void)
{
	double a[2] = {27.0, 8.0}, r[2];
	_TavoCubeRootArray(2, a, r);
	puts(r[0] == 3.0 && r[1] == 2.0 ? "ok" : "wrong");
	return 0;
}
]])
run(${C_COMPILER} -std=c99 -I${SOURCE_DIR}/src ${WORK_DIR}/app.c ${LIBRARY}
	-o ${WORK_DIR}/app)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "building the 1.1 program failed:\n${err}")
endif()
run(${READELF} -V -W ${WORK_DIR}/app)
if(NOT out MATCHES "TAVO_1.1")
	message(FATAL_ERROR "the program records no need for TAVO_1.1:\n${out}")
endif()
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${libdir} ${WORK_DIR}/app)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "ok\n")
	message(FATAL_ERROR "the program failed against 1.1 (${rc}): ${out}${err}")
endif()

# A 1.0 library: the scalar functions alone, under TAVO_1.0.
file(WRITE ${WORK_DIR}/old/old.c [[
double _TavoCubeRoot(double a) { return a; }
double _TavoSquareRoot(double a) { return a; }
]])
file(WRITE ${WORK_DIR}/old/old.map "TAVO_1.0 { global: _TavoCubeRoot; _TavoSquareRoot; local: *; };\n")
run(${C_COMPILER} -shared -fPIC -Wl,-soname,libtavo.so.1
	-Wl,--version-script=${WORK_DIR}/old/old.map ${WORK_DIR}/old/old.c
	-o ${WORK_DIR}/old/libtavo.so.1)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "building the 1.0 library failed:\n${err}")
endif()
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK_DIR}/old ${WORK_DIR}/app)
if(rc EQUAL 0 OR NOT err MATCHES "TAVO_1.1")
	message(FATAL_ERROR "against 1.0 the program ran (${rc}): ${out}${err}")
endif()
message(STATUS "needs TAVO_1.1, runs against 1.1, refused against 1.0: ${err}")
