# The shared library exports exactly the roots among its functions: the
# two scalar ones and their array forms.
# cmake -DNM=... -DLIBRARY=... -P exports_test.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
	OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(functions)
foreach(line IN LISTS lines)
	# "address type name"; T, W and i are functions in the text section.
	if(line MATCHES "^[0-9a-fA-F]+ [TWi] (.+)$")
		list(APPEND functions ${CMAKE_MATCH_1})
	endif()
endforeach()
list(SORT functions)
if(NOT functions STREQUAL "_TavoCubeRoot;_TavoCubeRootArray;_TavoSquareRoot;_TavoSquareRootArray")
	message(FATAL_ERROR "exported functions: '${functions}'\n${symbols}")
endif()
message(STATUS "exported functions: ${functions}")
