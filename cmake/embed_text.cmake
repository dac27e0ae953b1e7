# Writes a header that holds a text file as a string constant, so that data the game cannot do
# without is compiled in rather than read from a file the install could lose. CMakeLists.txt calls
# it through minimart_embed_text().
#
#   cmake -DINPUT=shops/grocery.json -DOUTPUT=grocery.json.h -DNAMESPACE=shopdoc -DNAME=grocery
#         -P embed_text.cmake
#
# The header declares `inline constexpr std::string_view NAMESPACE::NAME`. The text goes in as a
# raw string literal; a text that holds the literal's closing delimiter stops the build.
file(READ "${INPUT}" text)
set(delimiter "embed")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds )${delimiter}\" and cannot be embedded")
endif()
set(header "// Written by cmake/embed_text.cmake from ${INPUT}: edit that file, not this one.
#pragma once

#include <string_view>

namespace ${NAMESPACE} {
inline constexpr std::string_view ${NAME} = R\"${delimiter}(${text})${delimiter}\";
}  // namespace ${NAMESPACE}
")
# Rewritten only when it changes, so that an unchanged text compiles nothing again.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${header}")
