# SPDX-License-Identifier: MIT
# The shared library exports exactly the roots among its functions, each
# under the version node of the release that added it: the two scalar ones
# in TAVO_1.0, their array forms in TAVO_1.1.
# cmake -DREADELF=... -DLIBRARY=... -P exports_test.cmake
execute_process(COMMAND ${READELF} --dyn-syms -W ${LIBRARY}
	OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(functions)
foreach(line IN LISTS lines)
	# "Num: Value Size Type Bind Vis Ndx Name": defined global functions
	# (some targets add a note after Vis, as ppc64le's "[<localentry>: 8]").
	if(line MATCHES "FUNC +(GLOBAL|WEAK) +DEFAULT.* ([0-9]+) +([^ ]+)$")
		list(APPEND functions ${CMAKE_MATCH_3})
	endif()
endforeach()
list(SORT functions)
set(want "_TavoCubeRoot@@TAVO_1.0;_TavoCubeRootArray@@TAVO_1.1;_TavoSquareRoot@@TAVO_1.0;_TavoSquareRootArray@@TAVO_1.1")
if(NOT functions STREQUAL want)
	message(FATAL_ERROR "exported functions: '${functions}', want '${want}'\n${symbols}")
endif()
message(STATUS "exported functions: ${functions}")
