# NEWS, the manual page and the changelog, for every build (the Debian
# package and the Windows ZIP alike).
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
foreach(line IN LISTS kelvrn_news_lines)
  if(line MATCHES "^kelvrn ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    math(EXPR month "${CMAKE_MATCH_3}")  # no leading zero: 08 is no octal here
    math(EXPR day "${CMAKE_MATCH_4}")
    # The days from 1970-01-01: counted from 1 March of the year 0 in years
    # that start in March, so that the leap day comes last; 719468 of them
    # lie before 1970-01-01, a Thursday. The changelog's date needs the day
    # of the week.
    set(y ${year})
    if(month LESS 3)
      math(EXPR y "${year} - 1")
    endif()
    math(EXPR days "365 * ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400
                    + (153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1 - 719468")
    math(EXPR weekday "(${days} % 7 + 11) % 7")
    list(GET kelvrn_weekdays ${weekday} weekday_name)
    math(EXPR month_index "${month} - 1")
    list(GET kelvrn_months ${month_index} month_name)
    if(kelvrn_release_date STREQUAL "")
      # The newest entry's: its midnight UTC is the time of every file in
      # the package when SOURCE_DATE_EPOCH is not set (cmake/package.cmake).
      set(kelvrn_release_date "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
      math(EXPR kelvrn_release_epoch "${days} * 86400")
    endif()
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
