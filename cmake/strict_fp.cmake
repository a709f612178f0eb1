# SPDX-License-Identifier: MIT
# Strict floating point for this project's own targets.
#
# The roots' bits depend on every operation being one binary64 operation,
# rounded on its own in the caller's rounding mode, on gradual underflow, and
# on NaN, infinity and -0 behaving as IEEE 754 says.  A project that builds
# everything with -ffast-math, -Ofast or -funsafe-math-optimizations must
# still get those bits, so each option that could change them is switched
# back off here.  Target options come after the global CMAKE_<LANG>_FLAGS on
# the compile line, so these win; everything is PRIVATE, nothing reaches a
# consumer.
#
# -fno-fast-math and -fno-unsafe-math-optimizations reset the groups those
# flags turn on; the single options after them undo the same effects given
# one by one.  -ffp-contract=off must follow -fno-fast-math (which, in clang,
# resets contraction to "on"), and clang's warning about that override is
# the intended effect here.
#
# -ftrapping-math: an operation may raise a flag or trap, so the compiler
# may not make one the code does not make (a division hoisted out of the
# branch that guards it, say), nor drop one it does.  The roots raise only
# the flags their own operations raise, and a caller's -fno-trapping-math
# must not change that.  It is GCC's default and what GCC's -fno-fast-math
# restores; in clang it means strict exception behaviour, which clang's
# -frounding-math already implies.  So it changes no instruction of this
# build with either compiler: it says so on the command line rather than
# through another option's side effect.
set(TAVO_STRICT_FP_OPTIONS
	-fno-fast-math -fno-unsafe-math-optimizations
	-fno-associative-math -fno-reciprocal-math -fno-finite-math-only
	-fsigned-zeros -ffp-contract=off -frounding-math -ftrapping-math
	$<$<COMPILE_LANG_AND_ID:C,Clang>:-Wno-overriding-t-option>
	$<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wno-overriding-t-option>)

# clang 14 drops -frounding-math and -ftrapping-math, with a warning
# ("overriding currently unsupported rounding mode on this target"), where
# it does not count the target's code generator ready for them (AArch64 and
# RISC-V among the targets built here), and then compiles as if every
# operation rounded to nearest and raised nothing.  For AArch64 it made the
# portable kernel's blind pass g - p/3.0 into g + p/-3.0, which rounds the
# quotient the other way upward and downward (cbrt(0x1p+424) rounding
# down: 0x1.428a2f98d728bp+141, the scalar function's 0x1.428a2f98d728ap+141);
# the NEON words' quiet x == x, which finds the NaN lanes, into FCMGE and
# FCMLT against zero, which raise invalid for a quiet NaN; and the scaling
# of a subnormal in exponent_of (roots.cpp) into a multiply made for every
# argument, which raises overflow for sqrt(DBL_MAX).  Its
# -fexperimental-strict-floating-point (a cc1 option, passed by -Xclang:
# clang 14's driver ignores it) lets the two through: the operations are
# then made as written, in the caller's mode (the vector comparisons lane
# by lane).  It is added only where the compiler would drop them, and a
# compiler that would drop them anyway is refused.
include(CheckSourceCompiles)
foreach(_tavo_lang C CXX)
	if(NOT CMAKE_${_tavo_lang}_COMPILER_ID STREQUAL "Clang")
		continue()
	endif()
	set(CMAKE_REQUIRED_FLAGS "-frounding-math -ftrapping-math -Werror=unsupported-floating-point-opt")
	check_source_compiles(${_tavo_lang} "int main(void) { return 0; }"
		TAVO_${_tavo_lang}_STRICT_FP_HONOURED)
	if(NOT TAVO_${_tavo_lang}_STRICT_FP_HONOURED)
		string(APPEND CMAKE_REQUIRED_FLAGS
			" -Xclang -fexperimental-strict-floating-point")
		check_source_compiles(${_tavo_lang} "int main(void) { return 0; }"
			TAVO_${_tavo_lang}_STRICT_FP_EXPERIMENTAL)
		if(NOT TAVO_${_tavo_lang}_STRICT_FP_EXPERIMENTAL)
			message(FATAL_ERROR "The ${_tavo_lang} compiler (clang "
				"${CMAKE_${_tavo_lang}_COMPILER_VERSION}) ignores "
				"-frounding-math and -ftrapping-math for "
				"${CMAKE_SYSTEM_PROCESSOR}, even with -Xclang "
				"-fexperimental-strict-floating-point: it would "
				"compute the roots as if rounding to nearest, with "
				"other bits in the other modes.")
		endif()
		list(APPEND TAVO_STRICT_FP_OPTIONS
			"$<$<COMPILE_LANGUAGE:${_tavo_lang}>:SHELL:-Xclang -fexperimental-strict-floating-point>")
	endif()
	unset(CMAKE_REQUIRED_FLAGS)
endforeach()

# binary64 evaluation: every double operation rounded to double, not kept in
# a wider register (FLT_EVAL_METHOD == 0).  32-bit x86 compilers default to
# the x87 unit, whose 80-bit registers round twice; its SSE2 unit computes in
# binary64, so that is selected where the default is not binary64.  A target
# that has neither cannot build the library with the right bits, and says
# so now rather than at the source's #error.
include(CheckCXXSourceCompiles)
set(_tavo_binary64_check [[
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "not binary64"
#endif
int main() { return 0; }
]])
check_cxx_source_compiles("${_tavo_binary64_check}" TAVO_BINARY64_BY_DEFAULT)
if(NOT TAVO_BINARY64_BY_DEFAULT)
	set(CMAKE_REQUIRED_FLAGS "-msse2 -mfpmath=sse")
	check_cxx_source_compiles("${_tavo_binary64_check}" TAVO_BINARY64_WITH_SSE2)
	unset(CMAKE_REQUIRED_FLAGS)
	if(NOT TAVO_BINARY64_WITH_SSE2)
		message(FATAL_ERROR "The compiler for ${CMAKE_SYSTEM_PROCESSOR} "
			"evaluates double expressions in a wider format "
			"(FLT_EVAL_METHOD != 0) and -msse2 -mfpmath=sse does not "
			"change that: the roots need every operation rounded to "
			"binary64, so they cannot be built for this target.")
	endif()
	list(APPEND TAVO_STRICT_FP_OPTIONS -msse2 -mfpmath=sse)
endif()

# Linking with -ffast-math, -funsafe-math-optimizations or -Ofast makes the
# GCC and clang drivers add start-up code (crtfastmath.o) that switches on
# flush-to-zero and denormals-are-zero for the whole process when the
# binary, even a shared library, is loaded.  A later negation drops it.
# CMake puts CMAKE_SHARED_LINKER_FLAGS after a target's link options, so the
# negation goes on the link-library list, which comes last.  -Ofast is only
# undone by a later -O level; that level does nothing else on a link line
# without LTO, so it is added only when -Ofast appears in the flags.
set(TAVO_STRICT_FP_LINK_OPTIONS -fno-fast-math -fno-unsafe-math-optimizations)
string(TOUPPER "${CMAKE_BUILD_TYPE}" _tavo_config)
foreach(_tavo_var CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_C_FLAGS_${_tavo_config}
		CMAKE_CXX_FLAGS_${_tavo_config} CMAKE_SHARED_LINKER_FLAGS
		CMAKE_EXE_LINKER_FLAGS)
	if("${${_tavo_var}}" MATCHES "-Ofast")
		list(APPEND TAVO_STRICT_FP_LINK_OPTIONS -O3)
		break()
	endif()
endforeach()

function(tavo_strict_fp target)
	target_compile_options(${target} PRIVATE ${TAVO_STRICT_FP_OPTIONS})
	target_link_libraries(${target} PRIVATE ${TAVO_STRICT_FP_LINK_OPTIONS})
endfunction()
