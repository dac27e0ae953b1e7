# Assembles the browser site around the linked game (run by the build after each link):
#   cmake -DSOURCE=web -DSITE=build/web -DASSETS=assets -P cmake/web_site.cmake
# Copies the page's files, the start picture's two layers and the icons, then writes the service
# worker with the list of every file of the site and a version made from their contents, so that
# a new build replaces the cache of the old one and an unchanged build keeps it.

file(COPY "${SOURCE}/index.html" "${SOURCE}/page.js" "${SOURCE}/manifest.webmanifest"
     "${SOURCE}/icons" DESTINATION "${SITE}")
file(MAKE_DIRECTORY "${SITE}/start")
file(COPY "${ASSETS}/scenes/mainMenu/bg.png" "${ASSETS}/scenes/mainMenu/title.png"
     DESTINATION "${SITE}/start")

# Every file the page can ask for, as the service worker caches it ("./" is the page itself).
file(GLOB_RECURSE files RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM files "sw.js" "version.txt")
list(FILTER files EXCLUDE REGEX "(^|/)\\.")
list(SORT files)
set(hashes "")
set(list "    \"./\",\n")
foreach(f ${files})
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND hashes "${f} ${h}\n")
  string(APPEND list "    \"./${f}\",\n")
endforeach()
file(READ "${SOURCE}/sw.js" worker)
string(APPEND hashes "${worker}")
string(SHA256 version "${hashes}")
string(SUBSTRING "${version}" 0 16 version)
string(REPLACE "@SITE_VERSION@" "${version}" worker "${worker}")
string(REPLACE "    @SITE_FILES@\n" "${list}" worker "${worker}")
file(WRITE "${SITE}/sw.js" "${worker}")
file(WRITE "${SITE}/version.txt" "${version}\n")
