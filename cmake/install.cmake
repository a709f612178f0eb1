# SPDX-License-Identifier: MIT
# Installation: the shared and the static library, the header as
# <tavo/roots.h>, a CMake package (find_package(Tavo) -> Tavo::tavo,
# Tavo::tavo_static) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(TAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tavo)

# Components: Runtime is the shared library a program needs at run time;
# Development the header, the static library, the link-time symlink and the
# package files.
set(TAVO_INSTALLED_TARGETS tavo)
if(TARGET tavo_static)
	list(APPEND TAVO_INSTALLED_TARGETS tavo_static)
endif()
install(TARGETS ${TAVO_INSTALLED_TARGETS} EXPORT TavoTargets
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
		COMPONENT Runtime NAMELINK_COMPONENT Development
	ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
	RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
	PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavo
		COMPONENT Development)
install(EXPORT TavoTargets NAMESPACE Tavo:: DESTINATION ${TAVO_CMAKE_DIR}
	COMPONENT Development)

configure_package_config_file(cmake/TavoConfig.cmake.in
	${PROJECT_BINARY_DIR}/TavoConfig.cmake
	INSTALL_DESTINATION ${TAVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TavoConfigVersion.cmake
	COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TavoConfig.cmake
	${PROJECT_BINARY_DIR}/TavoConfigVersion.cmake
	DESTINATION ${TAVO_CMAKE_DIR} COMPONENT Development)

# The prefix is taken from where the .pc file lies, so that the file is
# right for any prefix given at install time (cmake --install --prefix) and
# for a tree moved elsewhere.
file(RELATIVE_PATH TAVO_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" TAVO_PC_TO_PREFIX "${TAVO_PC_TO_PREFIX}")
set(TAVO_PC_PREFIX "\${pcfiledir}/${TAVO_PC_TO_PREFIX}")
foreach(dir LIBDIR INCLUDEDIR)
	if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
		set(TAVO_PC_${dir} "${CMAKE_INSTALL_${dir}}")
	else()
		set(TAVO_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
	endif()
endforeach()
configure_file(cmake/tavo.pc.in ${PROJECT_BINARY_DIR}/tavo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tavo.pc
	DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)

# The manual pages: the program's with it, the functions' with the header.
# One page describes the four functions; the other three names are
# symbolic links to it, which man finds by name and `man -l` reads from any
# directory (a .so request would be read relative to the man root, so
# `man -l` on it fails outside that root).
install(FILES ${PROJECT_SOURCE_DIR}/man/tavo-roots.1
	DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/man/_TavoCubeRoot.3
	DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT Development)
foreach(name _TavoSquareRoot _TavoCubeRootArray _TavoSquareRootArray)
	install(CODE "file(CREATE_LINK _TavoCubeRoot.3
		\"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man3/${name}.3\"
		SYMBOLIC)
		message(STATUS \"Installing link: ${CMAKE_INSTALL_MANDIR}/man3/${name}.3\")"
		COMPONENT Development)
endforeach()

# The licence, with the documentation.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
	DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
