# SPDX-License-Identifier: MIT
# The manual pages format with no warning at all (groff -ww, tables by tbl).
# cmake -DGROFF=... -DPAGES="a;b" -P man_test.cmake
foreach(page IN LISTS PAGES)
	execute_process(COMMAND ${GROFF} -man -t -ww -z ${page}
		RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
	if(NOT rc EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
		message(FATAL_ERROR "${page}: groff says (${rc}):\n${out}${err}")
	endif()
endforeach()
message(STATUS "no warning: ${PAGES}")
