# SPDX-License-Identifier: MIT
# The lines of src/tavo that the test suite runs, as gcov counts them in the
# library's objects of a TAVO_COVERAGE build, and a floor under the figure.
#
# MODE=zero, before every other test: the counts of an earlier run are
# removed, so that only this run's tests are counted.  MODE=check, after
# them: gcov reads each object's counts and the figure is printed, in all
# and per file; below MINIMUM % the test fails.
#
# Counted as on a processor without AVX-512, whichever runs the tests: the
# object of the AVX-512 kernel (WITHOUT, a source file's name) is read with
# its counts left out, so its lines stay in the tally, all unrun.  Without
# AVX-512 that object runs nothing but its check of the processor (two
# lines); the lanes' algorithm it holds is counted where the emulated
# kernel runs it, and what is instantiated for the AVX-512 words alone
# stays unrun.
#
# The lines set aside are those that cannot run without AVX-512, by one
# rule on the text of a line alone: it matches AVX512_LINE, that is, it
# names an AVX-512 intrinsic (_mm512_...), a 512-bit vector type (__m512,
# __m512d, __m512i), a mask type (__mmask8 ... __mmask64), or a mask
# intrinsic (_kand_mask8 and the other _k..._maskN, _cvtu32_mask8,
# _cvtmask8_u32, _load_mask8, _store_mask8).  Every other line for which
# gcov finds code counts, the AVX-512 words' own braces and returns too.
# At -O2 the words, always inlined, leave almost no line code of their
# own, so the rule sets little aside there; at -O0 it is most of them.
#
# A line is one line of a file under SOURCE_DIR: counted when some object
# has code for it, run when some object ran that code (a header's inline
# functions are in many objects).
# cmake -DMODE=zero|check -DGCOV=... -DOBJECTS=... -DSOURCE_DIR=...
#       -DWORK_DIR=... -DWITHOUT=kernel_avx512.cpp -DMINIMUM=95
#       -P coverage_test.cmake
cmake_minimum_required(VERSION 3.25)
set(AVX512_LINE "_mm512_|__m512|__mmask|_k[a-z]+_mask[0-9]|_cvtu32_mask|_cvtmask[0-9]|_(load|store)_mask[0-9]")

list(REMOVE_ITEM OBJECTS "")
set(gcdas)
foreach(object IN LISTS OBJECTS)
	string(REGEX REPLACE "\\.o(bj)?$" "" stem "${object}")
	list(APPEND gcdas "${stem}.gcda")
endforeach()

if(MODE STREQUAL "zero")
	file(REMOVE ${gcdas})
	list(LENGTH gcdas n)
	message(STATUS "counts of the library's ${n} objects cleared")
	return()
elseif(NOT MODE STREQUAL "check")
	message(FATAL_ERROR "MODE is zero or check, not '${MODE}'")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(files)
set(aside)
set(notes)
foreach(object IN LISTS OBJECTS)
	string(REGEX REPLACE "\\.o(bj)?$" "" stem "${object}")
	get_filename_component(name "${stem}" NAME)
	if(NOT EXISTS "${stem}.gcno")
		message(FATAL_ERROR "${stem}.gcno is missing: not a coverage build?")
	endif()
	if(name STREQUAL WITHOUT OR NOT EXISTS "${stem}.gcda")
		# gcov reads the notes beside no counts: every line unrun.
		set(dir ${WORK_DIR}/${name})
		file(MAKE_DIRECTORY ${dir})
		file(COPY_FILE "${stem}.gcno" "${dir}/${name}.gcno")
		set(data "${dir}/${name}.gcno")
		if(name STREQUAL WITHOUT)
			set(note "${name} (its counts left out)")
		else()
			set(note "${name} (never ran)")
		endif()
	else()
		set(data "${stem}.gcda")
		set(note "")
	endif()
	execute_process(COMMAND ${GCOV} --stdout "${data}"
		WORKING_DIRECTORY ${WORK_DIR}
		OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
	if(NOT rc EQUAL 0)
		message(FATAL_ERROR "${GCOV} failed on ${data}:\n${err}")
	endif()
	if(note)
		list(APPEND notes "${note}")
	endif()
	# One record a line: "count:line:text"; "-" has no code, "#####"
	# code never run, a number (with "*" when part of it ran) code run.
	# The text may hold anything: only the two fields and the AVX-512
	# names are read from it, so what would split or join the records of
	# a CMake list (semicolons, brackets, a backslash ending a macro's
	# line) is replaced first.
	string(REPLACE ";" "," out "${out}")
	string(REPLACE "[" "(" out "${out}")
	string(REPLACE "]" ")" out "${out}")
	string(REPLACE "\\" "/" out "${out}")
	string(REPLACE "\n" ";" out "${out}")
	set(file "")
	foreach(record IN LISTS out)
		if(record MATCHES "^ *-: *0:Source:(.*)$")
			set(file "${CMAKE_MATCH_1}")
			file(RELATIVE_PATH file ${SOURCE_DIR} "${file}")
			if(file MATCHES "^\\.\\.")
				set(file "")
			elseif(NOT file IN_LIST files)
				list(APPEND files "${file}")
			endif()
		elseif(file AND record MATCHES "^ *(#####|=====|[0-9]+\\*?): *([0-9]+):(.*)$")
			set(count "${CMAKE_MATCH_1}")
			set(n "${CMAKE_MATCH_2}")
			set(line "${file}:${n}")
			if(CMAKE_MATCH_3 MATCHES "${AVX512_LINE}")
				list(APPEND aside ${line})
			else()
				list(APPEND lines_${file} ${n})
				if(count MATCHES "^[0-9]" AND NOT count STREQUAL "0")
					set(run_${line} 1)
				endif()
			endif()
		endif()
	endforeach()
endforeach()

list(SORT files)
set(total 0)
set(total_run 0)
set(report "")
# Per cent to one decimal, rounded, from integers.
function(percent out run all)
	if(all EQUAL 0)
		set(${out} "-" PARENT_SCOPE)
		return()
	endif()
	math(EXPR tenths "(${run} * 2000 + ${all}) / (${all} * 2)")
	math(EXPR whole "${tenths} / 10")
	math(EXPR frac "${tenths} % 10")
	set(${out} "${whole}.${frac}" PARENT_SCOPE)
endfunction()
foreach(file IN LISTS files)
	set(lines ${lines_${file}})
	if(NOT lines)
		continue()
	endif()
	list(REMOVE_DUPLICATES lines)
	list(LENGTH lines all)
	set(run 0)
	set(unrun "")
	foreach(n IN LISTS lines)
		if(run_${file}:${n})
			math(EXPR run "${run} + 1")
		else()
			list(APPEND unrun ${n})
		endif()
	endforeach()
	math(EXPR total "${total} + ${all}")
	math(EXPR total_run "${total_run} + ${run}")
	percent(p ${run} ${all})
	string(APPEND report "  ${file}: ${p} % of ${all} lines")
	if(unrun)
		list(SORT unrun COMPARE NATURAL)
		string(REPLACE ";" " " unrun "${unrun}")
		string(APPEND report "; lines not run: ${unrun}")
	endif()
	string(APPEND report "\n")
endforeach()
if(total EQUAL 0)
	message(FATAL_ERROR "gcov found no line of ${SOURCE_DIR} in ${OBJECTS}")
endif()
percent(p ${total_run} ${total})
string(REPLACE ";" ", " notes "${notes}")
set(summary "coverage of src/tavo: ${p} % of ${total} lines (AVX-512 lines aside)")
list(REMOVE_DUPLICATES aside)
list(LENGTH aside aside)
message("${summary}\n${report}  AVX-512 lines aside: ${aside}; "
	"objects read without their counts: ${notes}")
math(EXPR floor "${total_run} * 100 - ${MINIMUM} * ${total}")
if(floor LESS 0)
	message(FATAL_ERROR "${summary}: below the floor of ${MINIMUM} %")
endif()
