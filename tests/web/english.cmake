# The English of the programs' German lines, as the page shows it (Node.js only, no browser).
find_program(NODE node)
if(NODE)
  add_test(NAME web.english COMMAND ${NODE} ${CMAKE_CURRENT_LIST_DIR}/english_test.mjs ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()
