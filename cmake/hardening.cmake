# Hardening of the program users get, the flags a Debian build of C++ code
# has: stack protector (strong), stack clash protection, control-flow
# protection, format checks, _FORTIFY_SOURCE=2 where the code is optimised
# (it does nothing without optimisation), position-independent code, RELRO
# with immediate binding. They sit on the targets, not in a preset, so every
# build has them: a plain Release build, the README's build and the package.
#
# The program itself is linked static-pie where the toolchain can, else
# -static: it starts without a dynamic loader (most of the cost of a whole
# run is otherwise the loader's), runs on a machine that has none of this
# build's libraries, and with static-pie stays position independent and
# fully RELRO. Under the
# sanitizers and the fuzz build, whose run-times need the dynamic loader, it
# is linked as before.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

# Each flag that the compiler takes (-fcf-protection is x86 only);
# -Werror=format-security is tried with the -Wformat that it needs.
set(kelvrn_hardening_compile_options "")
foreach(flags IN ITEMS -fstack-protector-strong -fstack-clash-protection -fcf-protection
                       "-Wformat -Werror=format-security")
  string(MAKE_C_IDENTIFIER "kelvrn_has${flags}" flag_variable)
  check_cxx_compiler_flag("${flags}" ${flag_variable})
  if(${flag_variable})
    separate_arguments(flag_list UNIX_COMMAND "${flags}")
    list(APPEND kelvrn_hardening_compile_options ${flag_list})
  endif()
endforeach()

set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
check_cxx_source_compiles("int main() { return 0; }" kelvrn_has_static_pie)
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# Whether the program is linked static (static-pie or -static), which the
# package's dependencies and lintian overrides follow (cmake/package.cmake).
if(KELVRN_SANITIZE OR KELVRN_FUZZ)
  set(kelvrn_program_static OFF)
else()
  set(kelvrn_program_static ON)
endif()

# kelvrn_harden(TARGET [PROGRAM]): the compile flags on TARGET (and on what
# links it); with PROGRAM also the link flags of the program.
function(kelvrn_harden target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "PROGRAM" "" "")
  target_compile_options(${target} PRIVATE ${kelvrn_hardening_compile_options}
    # The build directories stay out of the program, so that two builds of
    # one commit in two places give the same bytes.
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  if(NOT KELVRN_SANITIZE AND NOT KELVRN_FUZZ)
    # -U first: some compilers define a level of their own.
    target_compile_options(${target} PRIVATE
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  if(NOT arg_PROGRAM)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    return()
  endif()
  target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  if(NOT kelvrn_program_static)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  elseif(kelvrn_has_static_pie)
    # Compiled -fPIE; linked -static-pie alone (CMake's -pie would undo it).
    target_compile_options(${target} PRIVATE -fPIE)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    # No static-pie on this target (its C library has no rcrt1.o, as on armhf
    # and s390x in Debian): linked -static all the same, so that the program
    # runs on a machine without this build's libraries. It is then not
    # position independent.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
