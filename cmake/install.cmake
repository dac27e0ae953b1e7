# The installed game: `cmake --install` (make install) and the Debian package (make deb).
#
#   bin/minimart                                    the game (games/ with MINIMART_INSTALL_GAMES)
#   share/minimart/                                 its assets, the resource root (share/games/)
#   share/applications/<id>.desktop                 the menu entry
#   share/icons/hicolor/<n>x<n>/apps/<id>.png       the icon, baked by art/bake from art/icons/
#   share/metainfo/<id>.metainfo.xml                what software centres show
#   share/man/man6/minimart.6.gz                    the manual, written by help2man from --help
#
# The game looks for its assets relative to its own executable, so an install moved or unpacked
# anywhere runs without --assets; the build tree keeps using the source's assets/.
include(GNUInstallDirs)

set(MINIMART_APP_ID "com.minimart.Minimart")
set(MINIMART_SUMMARY "Supermarket role-play game for small children")
# Where the screenshots of the README are published for software centres (docs/shots/ there).
set(MINIMART_SCREENSHOTS_URL "https://minimart.example.org/shots/"
  CACHE STRING "Address of the published docs/shots/ folder (the AppStream screenshots)")
set(MINIMART_PACKAGER "Minimart developers <packages@minimart.example.org>"
  CACHE STRING "The Debian package's maintainer")
# The date of this version, for the AppStream release and the manual's date (reproducible).
set(MINIMART_RELEASE_DATE "2027-01-01")
set(MINIMART_RELEASE_EPOCH 1798761600)

# Debian keeps games in /usr/games and their data in /usr/share/games (the deb preset).
option(MINIMART_INSTALL_GAMES "Install into games/ and share/games/, as Debian does for games" OFF)
if(MINIMART_INSTALL_GAMES)
  set(MINIMART_BIN_DIR games)
  set(MINIMART_DATA_DIR "${CMAKE_INSTALL_DATADIR}/games/minimart")
else()
  set(MINIMART_BIN_DIR "${CMAKE_INSTALL_BINDIR}")
  set(MINIMART_DATA_DIR "${CMAKE_INSTALL_DATADIR}/minimart")
endif()
file(RELATIVE_PATH MINIMART_INSTALLED_RESOURCES "${CMAKE_INSTALL_PREFIX}/${MINIMART_BIN_DIR}"
     "${CMAKE_INSTALL_PREFIX}/${MINIMART_DATA_DIR}")
target_compile_definitions(minimart PRIVATE MINIMART_VERSION="${PROJECT_VERSION}"
  MINIMART_INSTALLED_RESOURCES="${MINIMART_INSTALLED_RESOURCES}")

# Folders 0755, as Debian wants them, whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS minimart DESTINATION ${MINIMART_BIN_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${MINIMART_DATA_DIR})

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
configure_file(${PACKAGING_DIR}/minimart.desktop.in ${CMAKE_BINARY_DIR}/${MINIMART_APP_ID}.desktop
               @ONLY)
configure_file(${PACKAGING_DIR}/minimart.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${MINIMART_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${MINIMART_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${MINIMART_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PACKAGING_DIR}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The manual, from the installed program's own --help and --version, compressed as Debian
# wants; SOURCE_DATE_EPOCH keeps its date fixed, so the same build gives the same page.
find_program(HELP2MAN help2man)
set(MINIMART_MAN_PAGE ${CMAKE_BINARY_DIR}/minimart.6)
install(CODE "
  if(NOT EXISTS \"${HELP2MAN}\")
    message(FATAL_ERROR \"help2man is missing (scripts/install-deps package installs it)\")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${MINIMART_RELEASE_EPOCH})
  execute_process(COMMAND \"${HELP2MAN}\" --no-info --section=6 \"--source=Minimart ${PROJECT_VERSION}\"
                          --include=${PACKAGING_DIR}/minimart.h2m --output=${MINIMART_MAN_PAGE}
                          \"$<TARGET_FILE:minimart>\" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"help2man could not write the manual from minimart --help\")
  endif()
  execute_process(COMMAND gzip -9nf ${MINIMART_MAN_PAGE} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"gzip could not compress the manual\")
  endif()")
install(FILES ${MINIMART_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# ---- the Debian package (make deb): CPack, with the deb preset's /usr prefix ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME minimart)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${MINIMART_SUMMARY}")
set(CPACK_PACKAGE_CONTACT "${MINIMART_PACKAGER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MINIMART_STORE_PAGE}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A title screen, three girls to choose from and five activities: grocery
shopping, fruit and vegetables, cake decorating, crockery and the cashier
counter, with voice lines, sound effects and animations at every step. There
is no score and nothing to get wrong. Played with a mouse or a touch screen.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends: dpkg-shlibdeps on the game, and the packages of the libraries it opens at run time.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/deb_depends.cmake)
set(CPACK_MINIMART_BINARY ${CMAKE_BINARY_DIR}/minimart)
set(CPACK_MINIMART_OPENED_AT_RUN_TIME libcurl4 libsdl2-mixer-2.0-0)
# A package's own copyright file and changelog, where Debian keeps them.
set(MINIMART_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${MINIMART_CHANGELOG}
  COMMAND gzip -9nc ${PACKAGING_DIR}/changelog > ${MINIMART_CHANGELOG}
  DEPENDS ${PACKAGING_DIR}/changelog)
add_custom_target(package-docs ALL DEPENDS ${MINIMART_CHANGELOG})
install(FILES ${PACKAGING_DIR}/copyright ${MINIMART_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(CPack)
