# The browser build (make web): the game compiled with emscripten into a static site in build/web/.
#
# Included by CMakeLists.txt when the compiler is emscripten, in two steps:
#   include(cmake/web.cmake)      the libraries, as the imported targets the desktop build finds
#                                 with find_package; they come from scripts/web-deps (Debian's
#                                 source packages built with emcmake) under MINIMART_WEB_DEPS
#   minimart_web_site(minimart)   the link options and the site: page, manifest, icons, service
#                                 worker, next to the .js, .wasm and .data files
# libcurl, the JVM and threads are not part of it: the engine's net module uses the browser's fetch
# (engine/net/*_web.cpp), and the Java bridge is built as the no-JDK bridge.

set(MINIMART_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH
    "Where scripts/web-deps installed the browser build's libraries")
set(_deps "${MINIMART_WEB_DEPS}")
if(NOT EXISTS "${_deps}/lib/libSDL2.a")
  message(FATAL_ERROR "no browser libraries in ${_deps}: run scripts/web-deps first (make web does)")
endif()

function(_minimart_web_lib target file includes links)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${_deps}/lib/${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${includes}" INTERFACE_LINK_LIBRARIES "${links}")
endfunction()

_minimart_web_lib(SDL2::SDL2 libSDL2.a "${_deps}/include/SDL2" "")
_minimart_web_lib(SDL2_image::SDL2_image libSDL2_image.a "${_deps}/include/SDL2" SDL2::SDL2)
# The desktop build finds SDL2_mixer through pkg-config, under this name.
_minimart_web_lib(PkgConfig::SDL2_MIXER libSDL2_mixer.a "${_deps}/include/SDL2" SDL2::SDL2)
_minimart_web_lib(SQLite::SQLite3 libsqlite3.a "${_deps}/include" "")
_minimart_web_lib(ZLIB::ZLIB libz.a "${_deps}/include" "")
_minimart_web_lib(PNG::PNG libpng.a "${_deps}/include" ZLIB::ZLIB)

# nlohmann-json is header-only: Debian's installed headers, through a folder that holds nothing
# else, so no other host header can reach the browser build.
find_path(MINIMART_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_json_include "${CMAKE_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${_json_include}")
file(CREATE_LINK "${MINIMART_JSON_DIR}/nlohmann" "${_json_include}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${_json_include}")
# One thread: the browser's main thread.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# The sources of one engine folder for the browser: the net module's libcurl parts give way to its
# *_web.cpp files, the desktop run to runner/web_run.cpp.
function(minimart_web_engine_sources var)
  set(sources ${${var}})
  list(FILTER sources EXCLUDE REGEX
       ".*/engine/net/(http_client|downloader|transfer_worker|curl_library)\\.cpp$")
  list(FILTER sources EXCLUDE REGEX ".*/engine/runner/desktop_run\\.cpp$")
  # No libdeflate in the browser: its pictures are decoded through SDL_image alone.
  list(FILTER sources EXCLUDE REGEX ".*/engine/render/png_decoder\\.cpp$")
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

set(MINIMART_WEB_SITE "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Where the site is assembled")

# The site: the game's .js, .wasm and .data files, then the page and its files beside them.
function(minimart_web_site target)
  set(site "${MINIMART_WEB_SITE}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${site}")
  target_link_options(${target} PRIVATE
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sENVIRONMENT=web -sMAX_WEBGL_VERSION=2
    # A call whose declaration does not match the library's definition links to a stub that
    # traps when reached: the linker's warning about it stops the build instead.
    -Wl,--fatal-warnings
    # The runtime helpers SDL2 calls (a list of its own: CMake cannot pass a '$' through).
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/cmake/web_library.js"
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[minimart_sdl_helpers]"
    "-sEXPORTED_RUNTIME_METHODS=[callMain,FS,IDBFS,UTF8ToString,addRunDependency,removeRunDependency]"
    "-sEXPORTED_FUNCTIONS=[_main,_minimart_back,_minimart_frame_times,_minimart_frame_times_reset,_minimart_heap_in_use,_malloc,_free]")
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
  file(GLOB page_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/*")
  # The service worker's cache is named after the build: a hash of every file of the site.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DSITE=${site}
            -DASSETS=${CMAKE_SOURCE_DIR}/assets -P ${CMAKE_SOURCE_DIR}/cmake/web_site.cmake
    COMMENT "Assembling the site in ${site}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${assets} ${page_files})
endfunction()
