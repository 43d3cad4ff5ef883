# Makes the documentation files of an installation, run as `cmake -DMODE=... -P` at build time.
#   MODE=copyright: OUT from the template IN (copyright.in), with the licence texts of LICENSE
#     (the MIT licence) and FONT (docs/licenses/screen-font.txt) in the continuation-line form of
#     Debian's machine-readable copyright format.
#   MODE=markdown: OUT is the Markdown file IN with its links made right for the flat
#     share/doc/wageline/ of an installation, where the README sits beside the contents of docs/:
#     the README's "docs/X" links become "X", a page's "../README.md" becomes "README.md", and
#     LICENSE, which an installation holds in its copyright file, becomes "copyright".

# TEXT as continuation lines: each line indented by one space, an empty line as " .".
function(continuation_lines text out)
  string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "copyright")
  file(READ "${LICENSE}" mit)
  string(FIND "${mit}" "Permission is hereby granted" start)
  if(start LESS 0)
    message(FATAL_ERROR "${LICENSE}: not the MIT licence text")
  endif()
  string(SUBSTRING "${mit}" ${start} -1 mit)
  continuation_lines("${mit}" EXPAT_TEXT)

  file(READ "${FONT}" font)
  string(FIND "${font}" "SIL OPEN FONT LICENSE Version 1.1" start)
  if(start LESS 0)
    message(FATAL_ERROR "${FONT}: no SIL Open Font License text")
  endif()
  string(SUBSTRING "${font}" ${start} -1 font)
  string(REGEX REPLACE "\n-+\n" "\n" font "${font}")
  continuation_lines("${font}" OFL_TEXT)

  configure_file("${IN}" "${OUT}" @ONLY)
elseif(MODE STREQUAL "markdown")
  file(READ "${IN}" text)
  string(REPLACE "](docs/" "](" text "${text}")
  string(REPLACE "](../README.md" "](README.md" text "${text}")
  string(REPLACE "](LICENSE)" "](copyright)" text "${text}")
  file(WRITE "${OUT}" "${text}")
else()
  message(FATAL_ERROR "installed-docs.cmake: MODE must be copyright or markdown")
endif()
