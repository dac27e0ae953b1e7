# Read by cpack before it builds the .deb (CPACK_PROJECT_CONFIG_FILE): the package's Depends.
# dpkg-shlibdeps names the packages of the libraries in the game's ELF header; the libraries the
# game opens itself only when it needs them (audio, HTTP) are not there, so their packages
# (CPACK_MINIMART_OPENED_AT_RUN_TIME) are added unless dpkg-shlibdeps has named them already.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(work "${CPACK_PACKAGE_DIRECTORY}/_shlibdeps")
  file(MAKE_DIRECTORY "${work}/debian")
  file(TOUCH "${work}/debian/control")
  execute_process(COMMAND dpkg-shlibdeps -O "${CPACK_MINIMART_BINARY}" WORKING_DIRECTORY "${work}"
                  OUTPUT_VARIABLE found ERROR_VARIABLE problems RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps could not list the game's libraries: ${problems}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" depends "${found}")
  string(STRIP "${depends}" depends)
  foreach(package IN LISTS CPACK_MINIMART_OPENED_AT_RUN_TIME)
    string(REPLACE "." "\\." pattern "${package}")
    if(NOT depends MATCHES "(^|, )${pattern}( |,|$)")
      string(APPEND depends ", ${package}")
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
