# The user's guide has one source, docs/guide.txt, plain text that reads well
# as it is. From it come, beside the programs in the build folder, guide.html
# (what F1 opens) and, for the Windows zip and installer, README.txt and
# LICENSE.txt with CR LF line ends; the page and the README therefore never
# say different things. The text's conventions: a title underlined with "=",
# sections underlined with "-", list items starting with "- " (continued on
# lines indented by two spaces), code indented by four spaces, and
# paragraphs, all separated by empty lines.

set(guide_source ${CMAKE_SOURCE_DIR}/docs/guide.txt)
# Writes a file only when its text changes, so that nothing made from it is
# made again for nothing.
function(guide_write path text)
  file(WRITE ${path}.new "${text}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${guide_source} ${CMAKE_SOURCE_DIR}/LICENSE)

# The text with the version filled in and LF line ends.
file(READ ${guide_source} guide_text)
string(CONFIGURE "${guide_text}" guide_text @ONLY)
string(REPLACE "\r" "" guide_text "${guide_text}")

# Bytes that never occur in the text stand for the characters a CMake list
# would split or join lines at (";", "[", "]", "\"), and for the ";" ending
# each character reference, until the page is whole.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 backslash)
set(text "${guide_text}")
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "\\" "${backslash}" text "${text}")
string(REPLACE "&" "&amp${semicolon}" text "${text}")
string(REPLACE "<" "&lt${semicolon}" text "${text}")
string(REPLACE ">" "&gt${semicolon}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

# Ends the open block: a paragraph, a list or code.
macro(guide_close_block)
  if(block STREQUAL "p")
    string(APPEND body "</p>\n")
  elseif(block STREQUAL "ul")
    string(APPEND body "</li>\n</ul>\n")
  elseif(block STREQUAL "pre")
    string(APPEND body "</pre>\n")
  endif()
  set(block "")
endmacro()

# Goes on with the open block when it is of kind, with between; else ends it
# and opens one of kind with start.
macro(guide_block kind start between)
  if(block STREQUAL "${kind}")
    string(APPEND body "${between}")
  else()
    guide_close_block()
    string(APPEND body "${start}")
    set(block "${kind}")
  endif()
endmacro()

set(body "")
set(title "")
set(block "")
set(blank_code_lines "")  # empty lines met inside code, kept if more code follows
list(LENGTH lines count)
set(i 0)
while(i LESS count)
  list(GET lines ${i} line)
  math(EXPR i "${i} + 1")
  set(next "")
  if(i LESS count)
    list(GET lines ${i} next)
  endif()
  if(line STREQUAL "")
    if(block STREQUAL "pre")
      string(APPEND blank_code_lines "\n")
    else()
      guide_close_block()
    endif()
  elseif(next MATCHES "^=+$")
    guide_close_block()
    set(title "${line}")
    string(APPEND body "<h1>${line}</h1>\n")
    math(EXPR i "${i} + 1")
  elseif(next MATCHES "^-+$")
    guide_close_block()
    string(APPEND body "<h2>${line}</h2>\n")
    math(EXPR i "${i} + 1")
  elseif(block STREQUAL "ul" AND line MATCHES "^  [^ ]")
    string(SUBSTRING "${line}" 2 -1 line)
    string(APPEND body "\n${line}")
  elseif(line MATCHES "^    ")
    guide_block(pre "<pre>" "\n${blank_code_lines}")
    set(blank_code_lines "")
    string(SUBSTRING "${line}" 4 -1 line)
    string(APPEND body "${line}")
  elseif(line MATCHES "^- ")
    guide_block(ul "<ul>\n<li>" "</li>\n<li>")
    string(SUBSTRING "${line}" 2 -1 line)
    string(APPEND body "${line}")
  else()
    guide_block(p "<p>" "\n")
    string(APPEND body "${line}")
  endif()
endwhile()
guide_close_block()

set(page "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { font-family: sans-serif; line-height: 1.45; max-width: 46em; margin: 2em auto; padding: 0 1em; color: #222; }
h2 { margin-top: 1.8em; border-bottom: 1px solid #ccc; }
pre { background: #f3f3f3; padding: 0.6em 0.9em; overflow-x: auto; }
li { margin: 0.3em 0; }
</style>
</head>
<body>
${body}</body>
</html>
")
string(REPLACE "${semicolon}" ";" page "${page}")
string(REPLACE "${open_bracket}" "[" page "${page}")
string(REPLACE "${close_bracket}" "]" page "${page}")
string(REPLACE "${backslash}" "\\" page "${page}")
guide_write(${CMAKE_BINARY_DIR}/guide.html "${page}")

if(WIN32)
  # Notepad and every Windows editor show CR LF line ends.
  string(REPLACE "\n" "\r\n" readme "${guide_text}")
  guide_write(${CMAKE_BINARY_DIR}/README.txt "${readme}")
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
  string(REPLACE "\r" "" license "${license}")
  string(REPLACE "\n" "\r\n" license "${license}")
  guide_write(${CMAKE_BINARY_DIR}/LICENSE.txt "${license}")
endif()
