# Installation and the Debian package.
#
# One version, the project's (CMakeLists.txt), goes everywhere: the
# program's --version, the manual page's header, the package and the
# changelog. NEWS holds one entry per released version, newest first:
#
#   kelvrn 4.0.0 (2026-12-23)
#
#     * what changed, in items of two blanks, a star and a blank
#
# The newest entry's date is the manual page's date and the changelog's, so
# that the build takes no date of its own.
include(GNUInstallDirs)

set(kelvrn_maintainer "kelvrn developers <noreply@kelvrn.invalid>")
set(kelvrn_generated ${PROJECT_BINARY_DIR}/package)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/NEWS ${PROJECT_SOURCE_DIR}/LICENSE)

# NEWS as a Debian changelog, and the date of the newest entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS kelvrn_news_lines)
set(kelvrn_changelog "")
set(kelvrn_release_date "")
set(kelvrn_entry_trailer "")
set(kelvrn_weekdays Sun Mon Tue Wed Thu Fri Sat)
set(kelvrn_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(kelvrn_month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
foreach(line IN LISTS kelvrn_news_lines)
  if(line MATCHES "^kelvrn ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")  # no leading zero: 08 is no octal here
    math(EXPR day "${CMAKE_MATCH_4}")
    if(kelvrn_release_date STREQUAL "")
      set(kelvrn_release_date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    endif()
    # The day of the week (Sakamoto's rule), which the changelog's date needs.
    math(EXPR month_index "${month} - 1")
    list(GET kelvrn_month_offsets ${month_index} offset)
    list(GET kelvrn_months ${month_index} month_name)
    set(y ${year})
    if(month LESS 3)
      math(EXPR y "${year} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    list(GET kelvrn_weekdays ${weekday} weekday_name)
    if(day LESS 10)
      set(day "0${day}")
    endif()
    string(APPEND kelvrn_changelog "${kelvrn_entry_trailer}"
           "kelvrn (${version}) unstable; urgency=medium\n")
    set(kelvrn_entry_trailer
        "\n -- ${kelvrn_maintainer}  ${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000\n\n")
  elseif(line MATCHES "^  ")
    string(APPEND kelvrn_changelog "${line}\n")
  elseif(line STREQUAL "" AND NOT kelvrn_changelog STREQUAL "")
    # A blank line after the heading line; the others end an item list.
    if(kelvrn_changelog MATCHES "urgency=medium\n$")
      string(APPEND kelvrn_changelog "\n")
    endif()
  else()
    message(FATAL_ERROR "NEWS: a line that is neither a heading nor an item: '${line}'")
  endif()
endforeach()
if(kelvrn_release_date STREQUAL "")
  message(FATAL_ERROR "NEWS has no entry of the form 'kelvrn X.Y.Z (YYYY-MM-DD)'")
endif()
string(APPEND kelvrn_changelog "${kelvrn_entry_trailer}")
string(REGEX REPLACE "\n\n$" "\n" kelvrn_changelog "${kelvrn_changelog}")
file(WRITE ${kelvrn_generated}/changelog "${kelvrn_changelog}")

# The manual page, with the version and the date in its header.
set(KELVRN_RELEASE_DATE ${kelvrn_release_date})
configure_file(${PROJECT_SOURCE_DIR}/docs/kelvrn.1.in ${PROJECT_BINARY_DIR}/kelvrn.1 @ONLY)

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
if(kelvrn_has_static_pie)
  # lintian takes a static-pie program, which is an ELF shared object with
  # no library to name, for a shared library that lacks its dependencies.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/lintian-overrides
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
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(kelvrn_has_static_pie)
  # Linked static-pie, the program names no library, yet glibc's iconv loads
  # the character set converters of the C library (the gconv modules) at run
  # time, and they must come from the same glibc release as the one linked in.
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
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
