# The inspector in a real window, where a virtual display can be had.
find_program(XVFB Xvfb)
if(XVFB)
  add_test(NAME window.inspector COMMAND ${CMAKE_CURRENT_LIST_DIR}/inspector.sh ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  set_tests_properties(window.inspector PROPERTIES TIMEOUT 60 RUN_SERIAL TRUE)
endif()
