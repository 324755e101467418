# Writes what a program's page says about it, as a script run before the program starts:
# cmake -DHOST_PROGRAM=build/bin/maze -DPROGRAM=maze -DOUTPUT=maze-about.js -P this.
include(${CMAKE_CURRENT_LIST_DIR}/program_help.cmake)
vgademos_program_help(${HOST_PROGRAM} ${PROGRAM} shows keys sound)

function(to_js text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "<" "\\x3C" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
to_js("${shows}" shows)
to_js("${keys}" keys)
to_js("${sound}" sound)
file(WRITE ${OUTPUT} "Module.about = { shows: ${shows}, keys: ${keys}, sound: ${sound} };\n")
