# Writes the index page: cmake -DHOST_BIN=build/bin -DPROGRAMS=a,b,c -DOUTPUT=index.html -P this.
# What each program shows and what its keys do are what it says first on --help.
include(${CMAKE_CURRENT_LIST_DIR}/program_help.cmake)
string(REPLACE "," ";" programs "${PROGRAMS}")

function(to_html text out)
  string(STRIP "${text}" text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(cards "")
foreach(program ${programs})
  vgademos_program_help(${HOST_BIN}/${program} ${program} shows keys sound)
  to_html("${shows}" shows)
  to_html("${keys}" keys)
  set(sound_line "")
  if(sound)
    to_html("${sound}" sound)
    set(sound_line "  <p>Sound: ${sound}</p>\n")
  endif()
  string(APPEND cards
    "<div class=\"program\">\n"
    "  <a href=\"${program}.html\"><img src=\"${program}.png\" alt=\"${program}\"></a>\n"
    "  <h2><a href=\"${program}.html\">${program}</a></h2>\n"
    "  <p>${shows}</p>\n"
    "  <p>Keys: ${keys}</p>\n"
    "${sound_line}"
    "</div>\n")
endforeach()

file(WRITE ${OUTPUT} "<!doctype html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>VGA demos</title>
<link rel=\"stylesheet\" href=\"style.css\">
<link rel=\"icon\" href=\"favicon.ico\">
</head>
<body>
<h1>VGA demos</h1>
<p>Real-time VGA demonstration programs for a DOS PC, on an emulated PC of our own, here in the
browser. Click a picture to start a program. A program with sound says so below; its sound starts with the first click or key press;
Alt+Enter or the Fullscreen button shows the picture on the whole screen; a program that uses
the mouse takes it when you click the picture (Esc gives it back). F1 on a program's page shows
its keys over the picture.</p>
<p><a href=\"tour.html\">The tour</a> explains the trick behind each program, with the frame's
events that show it and one change to its code to try; <a href=\"your-own-program.html\">a program
of your own</a> comes after it.</p>
<div class=\"programs\">
${cards}</div>
</body>
</html>
")
