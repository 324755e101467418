# The scripts in scripts/ before they set up or build anything.
add_test(NAME scripts.help COMMAND ${CMAKE_CURRENT_LIST_DIR}/help.sh ${PROJECT_SOURCE_DIR})
