# Installs the built tree into a fresh prefix and builds two downstream
# programs against it, one with find_package(Tavo) and one with pkg-config,
# the way the README shows.  Then checks that none of the library's private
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
run(${emulator} ${WORK_DIR}/cmake/consumer)
if(NOT out STREQUAL "ok\n")
	message(FATAL_ERROR "find_package consumer said: ${out}")
endif()
file(READ ${WORK_DIR}/cmake/compile_commands.json commands)

# 2. pkg-config, with the command line of the README.
file(GLOB_RECURSE pc_files ${prefix}/tavo.pc)
list(LENGTH pc_files n)
if(NOT n EQUAL 1)
	message(FATAL_ERROR "expected one installed tavo.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir ${pc_files} DIRECTORY)
set(pkg_config_line [[cc main.c $(pkg-config --cflags --libs tavo) -Wl,-rpath,$(pkg-config --variable=libdir tavo) -o app]])
string(REPLACE "cc main.c" "${C_COMPILER} ${SOURCE_DIR}/tests/consumer/main.c" line "${pkg_config_line}")
string(REPLACE "-o app" "-o ${WORK_DIR}/app" line "${line}")
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} sh -c "${line}")
run(${emulator} ${WORK_DIR}/app)
if(NOT out STREQUAL "ok\n")
	message(FATAL_ERROR "pkg-config consumer said: ${out}")
endif()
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
foreach(snippet IN ITEMS "${consumer_cmake}" "${pkg_config_line}")
	string(FIND "${readme}" "${snippet}" at)
	if(at EQUAL -1)
		message(FATAL_ERROR "README.md does not show, verbatim:\n${snippet}")
	endif()
endforeach()
message(STATUS "installed, and built and ran both consumers")
