# --plain as the program side sees it, and every program of the build run with and without it:
# the same frames, sound and counters.
add_executable(plain_tests ${CMAKE_CURRENT_LIST_DIR}/plain_test.cpp)
target_link_libraries(plain_tests PRIVATE test_support pc_run GTest::gtest_main)
get_property(plain_test_programs GLOBAL PROPERTY VGADEMOS_PROGRAMS)
add_dependencies(plain_tests ${plain_test_programs})
string(REPLACE ";" "," plain_test_program_list "${plain_test_programs}")
target_compile_definitions(plain_tests PRIVATE VGADEMOS_PROGRAMS="${plain_test_program_list}")
gtest_discover_tests(plain_tests DISCOVERY_TIMEOUT 60)
