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

# The licence text of FILE from the line that begins with START on, as continuation lines.
function(licence_text file start out)
  file(READ "${file}" text)
  string(FIND "${text}" "${start}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${file}: no licence text beginning \"${start}\"")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  string(REGEX REPLACE "\n-+\n" "\n" text "${text}")  # rules under headings
  continuation_lines("${text}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "copyright")
  licence_text("${LICENSE}" "Permission is hereby granted" EXPAT_TEXT)
  licence_text("${FONT}" "SIL OPEN FONT LICENSE Version 1.1" OFL_TEXT)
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
