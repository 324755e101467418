# The site the browser build makes in site/: a page per program (<name>.html, .js, .wasm), a
# still picture of each drawn by the native build, and index.html listing them all. Every
# program that add_program registered gets its page.
set(VGADEMOS_WEB_DIR ${CMAKE_CURRENT_LIST_DIR}/web)
# The emulated second at which each program's still picture is taken, where 2 s shows too little.
set(VGADEMOS_WEB_STILL_SECONDS_default 2)

# Whether `target` links `library`, itself or through the libraries it links.
function(vgademos_links target library result)
  set(${result} FALSE PARENT_SCOPE)
  set(queue ${target})
  set(seen)
  while(queue)
    list(POP_FRONT queue t)
    if(t STREQUAL library)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(links ${t} LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
endfunction()

get_property(web_programs GLOBAL PROPERTY VGADEMOS_PROGRAMS)
list(SORT web_programs)
set(web_site_files)
foreach(program ${web_programs})
  set_target_properties(${program} PROPERTIES SUFFIX .html)
  target_link_options(${program} PRIVATE --shell-file ${VGADEMOS_WEB_DIR}/program.html
                      --pre-js ${VGADEMOS_WEB_DIR}/frontend.js)
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS
               ${VGADEMOS_WEB_DIR}/program.html ${VGADEMOS_WEB_DIR}/frontend.js)
  # The graphics library loads its driver file at run time: the page brings it along, where the
  # library looks by default (share/vgademos/bgi under the working directory, without /proc).
  vgademos_links(${program} bgi uses_bgi)
  if(uses_bgi)
    target_link_options(${program} PRIVATE
                        --preload-file ${VGADEMOS_BGI_DIR}/EGAVGA.BGI@/${VGADEMOS_BGI_SUBDIR}/EGAVGA.BGI)
    set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${VGADEMOS_BGI_DIR}/EGAVGA.BGI)
  endif()

  # What the page says about the program (its keys among it), from the native build's --help.
  set(host_program ${VGADEMOS_HOST_BUILD_DIR}/bin/${program})
  set(about ${CMAKE_CURRENT_BINARY_DIR}/about/${program}.js)
  add_custom_command(
    OUTPUT ${about}
    COMMAND ${CMAKE_COMMAND} -DHOST_PROGRAM=${host_program} -DPROGRAM=${program} -DOUTPUT=${about}
            -P ${VGADEMOS_WEB_DIR}/make_about.cmake
    DEPENDS ${host_program} ${VGADEMOS_WEB_DIR}/make_about.cmake ${VGADEMOS_WEB_DIR}/program_help.cmake
    COMMENT "Writing what the page of ${program} says about it"
    VERBATIM)
  add_custom_target(${program}_about DEPENDS ${about})
  add_dependencies(${program} ${program}_about)
  # SHELL: keeps this --pre-js from being merged away with the one above; the quotes keep a
  # path with a space in it whole.
  target_link_options(${program} PRIVATE "SHELL:--pre-js \"${about}\"")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${about})
  # The English of the programs' German lines, shown under them.
  target_link_options(${program} PRIVATE "SHELL:--pre-js \"${VGADEMOS_WEB_DIR}/english.js\"")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${VGADEMOS_WEB_DIR}/english.js)
  # The inspector beside the canvas.
  target_link_options(${program} PRIVATE "SHELL:--pre-js \"${VGADEMOS_WEB_DIR}/inspector.js\"")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${VGADEMOS_WEB_DIR}/inspector.js)

  set(seconds ${VGADEMOS_WEB_STILL_SECONDS_default})
  if(DEFINED VGADEMOS_WEB_STILL_SECONDS_${program})
    set(seconds ${VGADEMOS_WEB_STILL_SECONDS_${program}})
  endif()
  set(still ${VGADEMOS_SITE_DIR}/${program}.png)
  add_custom_command(
    OUTPUT ${still}
    COMMAND ${host_program} --headless --until ${seconds} --shot ${seconds}=${still}
    DEPENDS ${host_program}
    COMMENT "Drawing the still picture of ${program}"
    VERBATIM)
  list(APPEND web_site_files ${still})
endforeach()

string(REPLACE ";" "," web_program_list "${web_programs}")
list(TRANSFORM web_programs PREPEND ${VGADEMOS_HOST_BUILD_DIR}/bin/ OUTPUT_VARIABLE host_programs)
add_custom_command(
  OUTPUT ${VGADEMOS_SITE_DIR}/index.html ${VGADEMOS_SITE_DIR}/style.css
  COMMAND ${CMAKE_COMMAND} -DHOST_BIN=${VGADEMOS_HOST_BUILD_DIR}/bin -DPROGRAMS=${web_program_list}
          -DOUTPUT=${VGADEMOS_SITE_DIR}/index.html -P ${VGADEMOS_WEB_DIR}/make_index.cmake
  COMMAND ${CMAKE_COMMAND} -E copy ${VGADEMOS_WEB_DIR}/style.css ${VGADEMOS_SITE_DIR}/style.css
  DEPENDS ${host_programs} ${VGADEMOS_WEB_DIR}/make_index.cmake ${VGADEMOS_WEB_DIR}/program_help.cmake
          ${VGADEMOS_WEB_DIR}/style.css
  COMMENT "Writing the index page"
  VERBATIM)
list(APPEND web_site_files ${VGADEMOS_SITE_DIR}/index.html ${VGADEMOS_SITE_DIR}/style.css)
# The pages' icon, which the native build draws from morph as it draws the installation's.
add_custom_command(
  OUTPUT ${VGADEMOS_SITE_DIR}/favicon.ico
  COMMAND ${CMAKE_COMMAND} -E copy ${VGADEMOS_HOST_BUILD_DIR}/launcher/favicon.ico ${VGADEMOS_SITE_DIR}/favicon.ico
  DEPENDS ${VGADEMOS_HOST_BUILD_DIR}/launcher/favicon.ico
  VERBATIM)
list(APPEND web_site_files ${VGADEMOS_SITE_DIR}/favicon.ico)
# The tour and the page on a program of one's own, with the tour's pictures.
foreach(doc tour your-own-program)
  add_custom_command(
    OUTPUT ${VGADEMOS_SITE_DIR}/${doc}.html
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/docs/${doc}.md -DOUTPUT=${VGADEMOS_SITE_DIR}/${doc}.html
            -P ${VGADEMOS_WEB_DIR}/make_doc.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${doc}.md ${VGADEMOS_WEB_DIR}/make_doc.cmake
    COMMENT "Writing the page ${doc}.html"
    VERBATIM)
  list(APPEND web_site_files ${VGADEMOS_SITE_DIR}/${doc}.html)
endforeach()
file(GLOB tour_pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/tour/*.png)
foreach(picture ${tour_pictures})
  get_filename_component(name ${picture} NAME)
  add_custom_command(
    OUTPUT ${VGADEMOS_SITE_DIR}/tour/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${picture} ${VGADEMOS_SITE_DIR}/tour/${name}
    DEPENDS ${picture}
    VERBATIM)
  list(APPEND web_site_files ${VGADEMOS_SITE_DIR}/tour/${name})
endforeach()
add_custom_target(web_site ALL DEPENDS ${web_site_files})
