# The Windows package: a ZIP (cpack -G ZIP in build-windows/) of kelvrn.exe,
# the README and the manual as plain text, side by side, the texts with CR LF
# line ends, with the licence and the changes of each version.
include(${PROJECT_SOURCE_DIR}/cmake/news.cmake)
find_program(KELVRN_GROFF groff REQUIRED)
set(kelvrn_windows_texts ${CMAKE_BINARY_DIR}/kelvrn-manual.txt ${CMAKE_BINARY_DIR}/README.txt
    ${CMAKE_BINARY_DIR}/LICENSE.txt ${CMAKE_BINARY_DIR}/NEWS.txt)
add_custom_command(
  OUTPUT ${kelvrn_windows_texts}
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/windows-texts.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/kelvrn.1
          ${KELVRN_GROFF}
  DEPENDS ${PROJECT_BINARY_DIR}/kelvrn.1 ${PROJECT_SOURCE_DIR}/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NEWS
          ${PROJECT_SOURCE_DIR}/cmake/windows-texts.sh
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "The manual and the README as plain text with CR LF line ends"
  VERBATIM)
add_custom_target(kelvrn_windows_texts ALL DEPENDS ${kelvrn_windows_texts})
install(TARGETS kelvrn RUNTIME DESTINATION . COMPONENT windows)
install(FILES ${kelvrn_windows_texts} DESTINATION . COMPONENT windows)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows)
set(CPACK_ARCHIVE_WINDOWS_FILE_NAME kelvrn-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME kelvrn-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_NAME kelvrn)
set(CPACK_PACKAGE_VENDOR "kelvrn developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_STRIP_FILES ON)
include(CPack)
