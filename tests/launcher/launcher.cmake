# The launcher: its list, its menu run headless, every program run again in one process.
add_executable(launcher_tests ${CMAKE_CURRENT_LIST_DIR}/launcher_test.cpp)
target_link_libraries(launcher_tests PRIVATE test_support launcher_lib pc_run GTest::gtest_main)
add_dependencies(launcher_tests vgademos)
get_property(launcher_test_programs GLOBAL PROPERTY VGADEMOS_PROGRAMS)
add_dependencies(launcher_tests ${launcher_test_programs})
gtest_discover_tests(launcher_tests DISCOVERY_TIMEOUT 60)
list(SORT launcher_test_programs)
string(REPLACE ";" " " launcher_test_program_names "${launcher_test_programs}")
add_test(NAME launcher.demo_script COMMAND ${CMAKE_CURRENT_LIST_DIR}/demo.sh ${PROJECT_SOURCE_DIR}
         "${launcher_test_program_names}")
