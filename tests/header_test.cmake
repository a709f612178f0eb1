# SPDX-License-Identifier: MIT
# The public header compiles in every C standard from C89 and every C++
# standard from C++98, strictly (-pedantic-errors), with warnings as errors.
# The compilers are the project's own, cross compilers included: only a
# syntax check is made, nothing is run.
# cmake -DC_COMPILER=... -DCXX_COMPILER=... -DSOURCE_DIR=... -P header_test.cmake
set(source ${SOURCE_DIR}/tests/header/use.c)
set(flags -fsyntax-only -Wall -Wextra -Werror -pedantic-errors
	-I${SOURCE_DIR}/src)
set(checked)
foreach(std c89 c99 c11 c17 c++98 c++03 c++11 c++14 c++17 c++20)
	if(std MATCHES "^c\\+\\+")
		set(compile ${CXX_COMPILER} -x c++)
	else()
		set(compile ${C_COMPILER} -x c)
	endif()
	execute_process(COMMAND ${compile} -std=${std} ${flags} ${source}
		RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
	if(NOT rc EQUAL 0)
		message(FATAL_ERROR "roots.h as ${std}:\n${out}${err}")
	endif()
	list(APPEND checked ${std})
endforeach()
message(STATUS "roots.h compiles as ${checked}")
