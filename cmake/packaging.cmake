# The Debian package (scripts/package makes it): the libraries it links are found by
# dpkg-shlibdeps; what it needs besides (QML modules, plugins, fonts, text recognition
# data, the programs it starts, the icon theme) comes from scripts/setup as
# LARKVAULT_DEB_RUNTIME_DEPENDS.
set(LARKVAULT_DEB_RUNTIME_DEPENDS "" CACHE STRING
  "Comma-separated Debian packages the application needs at run time besides its libraries")

# Every file an installation holds, for the install test and scripts/package --check.
set(LARKVAULT_EXPECTED_FILES ${CMAKE_BINARY_DIR}/install_expected_files.txt)
configure_file(${PROJECT_SOURCE_DIR}/tests/install/expected_files.txt.in ${LARKVAULT_EXPECTED_FILES} @ONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME larkvault)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Larkvault developers <larkvault@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Browse, search and export a Messages library")
set(CPACK_PACKAGE_DESCRIPTION
  "Larkvault opens the conversations of a Messages library database (chat.db) and its
address books strictly read-only, shows them as chat bubbles, searches message text
and the text read out of attachments, and exports conversations to TXT, CSV, HTML
and PDF sealed by a SHA-256 content digest.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LARKVAULT_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ${LARKVAULT_DEB_RUNTIME_DEPENDS})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/larkvault/larkvault")
set(CPACK_STRIP_FILES ON)
include(CPack)
