# The tour and the page on a program of one's own as the site shows them.
add_test(NAME docs.pages COMMAND ${CMAKE_CURRENT_LIST_DIR}/doc_pages.sh ${PROJECT_SOURCE_DIR})
