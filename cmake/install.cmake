# Installation: the library, its header as <tavo/roots.h>, a CMake package
# (find_package(Tavo) -> Tavo::tavo) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(TAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tavo)

install(TARGETS tavo EXPORT TavoTargets
	LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
	ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
	RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
	PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavo)
install(EXPORT TavoTargets NAMESPACE Tavo:: DESTINATION ${TAVO_CMAKE_DIR})

configure_package_config_file(cmake/TavoConfig.cmake.in
	${PROJECT_BINARY_DIR}/TavoConfig.cmake
	INSTALL_DESTINATION ${TAVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TavoConfigVersion.cmake
	COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TavoConfig.cmake
	${PROJECT_BINARY_DIR}/TavoConfigVersion.cmake
	DESTINATION ${TAVO_CMAKE_DIR})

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
	DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
