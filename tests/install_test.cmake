# SPDX-License-Identifier: MIT
# Installs the built tree into a fresh prefix and builds downstream programs
# against it, with find_package(Tavo) and with pkg-config, against the
# shared and against the static library, the way the README shows.  Then checks that none of the library's private
# floating-point options reached them.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DC_COMPILER=...
#       [-DTOOLCHAIN_FILE=... -DEMULATOR=qemu|-L|sysroot] -P install_test.cmake
#
# For a cross build the consumers are built with the same toolchain file and
# run under the same emulator ("|" separates its words).

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(toolchain)
if(TOOLCHAIN_FILE)
	# The package is installed outside the target's sysroot.
	set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}
		-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH
		-DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=BOTH
		-DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=BOTH)
endif()

function(run)
	execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc
		OUTPUT_VARIABLE out ERROR_VARIABLE err)
	if(NOT rc EQUAL 0)
		message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
	endif()
	set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# 1. find_package(Tavo).
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/cmake
	-DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
	-DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${toolchain})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
foreach(app consumer consumer_static)
	run(${emulator} ${WORK_DIR}/cmake/${app})
	if(NOT out STREQUAL "ok\n")
		message(FATAL_ERROR "find_package ${app} said: ${out}")
	endif()
endforeach()
file(READ ${WORK_DIR}/cmake/compile_commands.json commands)
# The static consumer carries the unit in itself.
if(READELF)
	run(${READELF} -d ${WORK_DIR}/cmake/consumer_static)
	if(out MATCHES "libtavo")
		message(FATAL_ERROR "consumer_static needs the shared library:\n${out}")
	endif()
endif()

# 2. pkg-config, with the command line of the README.
file(GLOB_RECURSE pc_files ${prefix}/tavo.pc)
list(LENGTH pc_files n)
if(NOT n EQUAL 1)
	message(FATAL_ERROR "expected one installed tavo.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
# The command lines' cc: the C compiler, told its target where the
# toolchain names one (clang for another architecture).
set(cc "${C_COMPILER}")
if(C_COMPILER_TARGET)
	string(APPEND cc " --target=${C_COMPILER_TARGET}")
endif()
set(pkg_config_line [[cc main.c $(pkg-config --cflags --libs tavo) -Wl,-rpath,$(pkg-config --variable=libdir tavo) -o app]])
# 2b. and the static library, with the README's command line too.
set(pkg_config_static_line [[cc main.c $(pkg-config --cflags tavo) -Wl,-Bstatic $(pkg-config --static --libs tavo) -Wl,-Bdynamic -o app]])
foreach(kind IN ITEMS shared static)
	if(kind STREQUAL "shared")
		set(line "${pkg_config_line}")
	else()
		set(line "${pkg_config_static_line}")
	endif()
	string(REPLACE "cc main.c" "${cc} ${SOURCE_DIR}/tests/consumer/main.c" line "${line}")
	string(REPLACE "-o app" "-o ${WORK_DIR}/app_${kind}" line "${line}")
	run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} sh -c "${line}")
	run(${emulator} ${WORK_DIR}/app_${kind})
	if(NOT out STREQUAL "ok\n")
		message(FATAL_ERROR "pkg-config ${kind} consumer said: ${out}")
	endif()
endforeach()
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} pkg-config --cflags --libs tavo)
set(pc_flags "${out}")

# 3. The library's strict options are its own business.
foreach(text IN ITEMS "${commands}" "${pc_flags}")
	if(text MATCHES "fp-contract|rounding-math|fast-math|unsafe-math|signed-zeros")
		message(FATAL_ERROR "a private floating-point option leaked into a consumer:\n${text}")
	endif()
endforeach()
file(GLOB targets ${prefix}/*/cmake/Tavo/TavoTargets.cmake ${prefix}/*/*/cmake/Tavo/TavoTargets.cmake)
file(READ ${targets} exported)
if(exported MATCHES "INTERFACE_COMPILE_OPTIONS|INTERFACE_LINK_LIBRARIES|INTERFACE_LINK_OPTIONS")
	message(FATAL_ERROR "Tavo::tavo carries compile or link options to consumers")
endif()

# 4. What the README shows is what was built here.
file(READ ${SOURCE_DIR}/README.md readme)
file(READ ${SOURCE_DIR}/tests/consumer/CMakeLists.txt consumer_cmake)
# (all but its licence line)
string(REGEX REPLACE "^# SPDX-License-Identifier: MIT\n" "" consumer_cmake "${consumer_cmake}")
foreach(snippet IN ITEMS "${consumer_cmake}" "${pkg_config_line}" "${pkg_config_static_line}")
	string(FIND "${readme}" "${snippet}" at)
	if(at EQUAL -1)
		message(FATAL_ERROR "README.md does not show, verbatim:\n${snippet}")
	endif()
endforeach()
# 5. The manual pages: every function's name opens the one page (a link
# to it, readable from anywhere), and the licence is installed.
file(GLOB_RECURSE main_page ${prefix}/_TavoCubeRoot.3)
if(NOT main_page)
	message(FATAL_ERROR "no installed _TavoCubeRoot.3 under ${prefix}")
endif()
get_filename_component(man3 ${main_page} DIRECTORY)
file(READ ${main_page} page)
foreach(name _TavoSquareRoot _TavoCubeRootArray _TavoSquareRootArray)
	if(NOT EXISTS ${man3}/${name}.3)
		message(FATAL_ERROR "no manual page for ${name} in ${man3}")
	endif()
	file(READ ${man3}/${name}.3 other)
	if(NOT other STREQUAL page)
		message(FATAL_ERROR "${man3}/${name}.3 is not the functions' page:\n${other}")
	endif()
endforeach()
file(GLOB_RECURSE licence ${prefix}/LICENSE)
if(NOT licence)
	message(FATAL_ERROR "the LICENSE is not installed under ${prefix}")
endif()

# 6. The installed tavo-roots holds the library's objects itself: it needs
# no libtavo.so and no path to one, and answers from the prefix.
file(GLOB_RECURSE tool ${prefix}/tavo-roots)
list(LENGTH tool n)
if(NOT n EQUAL 1)
	message(FATAL_ERROR "expected one installed tavo-roots, found: ${tool}")
endif()
if(READELF)
	run(${READELF} -d ${tool})
	if(out MATCHES "libtavo|RPATH|RUNPATH")
		message(FATAL_ERROR "the installed tavo-roots looks for the library:\n${out}")
	endif()
endif()
run(${emulator} ${tool} 27)
if(NOT out STREQUAL "27\t3\t5.196152422706632\n")
	message(FATAL_ERROR "the installed tavo-roots said: ${out}")
endif()

# 7. Inside a parent's tree (add_subdirectory), with a package path that
# finds no GoogleTest: no tests or benchmark of the library are built, and
# the parent's install holds only the parent's own program.
if(NOT TOOLCHAIN_FILE)
	run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/subproject -B ${WORK_DIR}/parent
		-DTAVO_SOURCE_DIR=${SOURCE_DIR} -DCMAKE_C_COMPILER=${C_COMPILER}
		-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
		-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
	run(${CMAKE_COMMAND} --build ${WORK_DIR}/parent)
	if(EXISTS ${WORK_DIR}/parent/tavo/tests OR EXISTS ${WORK_DIR}/parent/tavo/bench)
		message(FATAL_ERROR "a parent's build made the library's tests or benchmark")
	endif()
	run(${WORK_DIR}/parent/parent)
	if(NOT out STREQUAL "ok\n")
		message(FATAL_ERROR "the parent's program said: ${out}")
	endif()
	run(${CMAKE_COMMAND} --install ${WORK_DIR}/parent --prefix ${WORK_DIR}/parent-prefix)
	file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/parent-prefix ${WORK_DIR}/parent-prefix/*)
	if(NOT installed STREQUAL "bin/parent")
		message(FATAL_ERROR "the parent's install holds: ${installed}")
	endif()
endif()
message(STATUS "installed, and built and ran the consumers")
