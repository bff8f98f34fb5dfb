# Installation and the Debian package.
include(GNUInstallDirs)
include(${PROJECT_SOURCE_DIR}/cmake/news.cmake)

# The machine-readable copyright file: the licence of LICENSE in full.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kelvrn_license)
string(REGEX REPLACE "^.*\nCopyright \\(c\\) ([^\n]*)\n\n" "" kelvrn_license_terms "${kelvrn_license}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" kelvrn_copyright_line "${kelvrn_license}")
set(kelvrn_copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n+$" "" kelvrn_license_terms "${kelvrn_license_terms}")
string(REPLACE "\n\n" "\n.\n" kelvrn_license_terms "${kelvrn_license_terms}")
string(REPLACE "\n" "\n " kelvrn_license_terms " ${kelvrn_license_terms}")
file(WRITE ${kelvrn_generated}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kelvrn
Upstream-Contact: ${kelvrn_maintainer}

Files: *
Copyright: ${kelvrn_copyright_holder}
License: Expat

License: Expat
${kelvrn_license_terms}
")

# The compressed forms that the package carries: gzip -9 without a name or a
# time in the header, so that the bytes depend on the contents alone.
find_program(KELVRN_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${kelvrn_generated}/kelvrn.1.gz
  COMMAND ${KELVRN_GZIP} -9nc ${PROJECT_BINARY_DIR}/kelvrn.1 > ${kelvrn_generated}/kelvrn.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/kelvrn.1 VERBATIM)
add_custom_command(OUTPUT ${kelvrn_generated}/changelog.gz
  COMMAND ${KELVRN_GZIP} -9nc ${kelvrn_generated}/changelog > ${kelvrn_generated}/changelog.gz
  DEPENDS ${kelvrn_generated}/changelog VERBATIM)
add_custom_target(kelvrn_documents ALL
  DEPENDS ${kelvrn_generated}/kelvrn.1.gz ${kelvrn_generated}/changelog.gz)

install(TARGETS kelvrn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${kelvrn_generated}/kelvrn.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${kelvrn_generated}/copyright ${kelvrn_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian says of a static program, and why it does not apply, in the
# override of the way the program is linked: static-pie, which lintian takes
# for a shared library without dependencies, or -static, which it takes for
# a static link made by mistake.
if(kelvrn_program_static)
  if(kelvrn_has_static_pie)
    set(kelvrn_lintian_overrides ${PROJECT_SOURCE_DIR}/docs/lintian-overrides.static-pie)
  else()
    set(kelvrn_lintian_overrides ${PROJECT_SOURCE_DIR}/docs/lintian-overrides.static)
  endif()
  install(FILES ${kelvrn_lintian_overrides}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME kelvrn)
endif()

# The Debian package (cpack -G DEB in the build directory).
file(READ ${PROJECT_SOURCE_DIR}/docs/package-description.txt kelvrn_description)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvrn)
set(CPACK_PACKAGE_VENDOR "the kelvrn developers")
set(CPACK_PACKAGE_CONTACT "${kelvrn_maintainer}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${kelvrn_description}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${kelvrn_maintainer}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The package's architecture: the toolchain's when cross-building
# (cmake/linux-cross.cmake), else the build machine's own as dpkg names it.
set(kelvrn_debian_architecture "")
if(DEFINED KELVRN_DEBIAN_ARCHITECTURE)
  set(kelvrn_debian_architecture ${KELVRN_DEBIAN_ARCHITECTURE})
elseif(NOT CMAKE_CROSSCOMPILING)
  find_program(KELVRN_DPKG dpkg)
  if(KELVRN_DPKG)
    execute_process(COMMAND ${KELVRN_DPKG} --print-architecture
                    OUTPUT_VARIABLE kelvrn_debian_architecture OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${kelvrn_debian_architecture}")
if(kelvrn_program_static)
  # Linked static (static-pie or -static), the program names no library, and
  # dpkg-shlibdeps has nothing to find (nor could it read the libraries of
  # another architecture), yet glibc's iconv loads the character set
  # converters of the C library (the gconv modules) at run time, and they
  # must come from the same glibc release as the one linked in.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  file(WRITE ${kelvrn_generated}/glibc_version.cc "#include <features.h>\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -E -dM ${kelvrn_generated}/glibc_version.cc
                  OUTPUT_VARIABLE kelvrn_glibc_macros COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "#define __GLIBC__ ([0-9]+)" _ "${kelvrn_glibc_macros}")
  set(kelvrn_glibc_major ${CMAKE_MATCH_1})
  string(REGEX MATCH "#define __GLIBC_MINOR__ ([0-9]+)" _ "${kelvrn_glibc_macros}")
  set(kelvrn_glibc_minor ${CMAKE_MATCH_1})
  math(EXPR kelvrn_glibc_next "${kelvrn_glibc_minor} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= ${kelvrn_glibc_major}.${kelvrn_glibc_minor}), libc6 (<< ${kelvrn_glibc_major}.${kelvrn_glibc_next})")
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# kelvrn_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The directories that the package makes are 0755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Read by cpack before it makes the package. CPack dates every file in the
# package, and the package's own members, by SOURCE_DATE_EPOCH when it is
# set; when it is not (or is empty), by the newest NEWS entry's date, so that
# two builds of one tree give the same bytes without anything exported.
set(CPACK_PROJECT_CONFIG_FILE ${kelvrn_generated}/cpack-project.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
include(CPack)
