# scripts/package: a Debian package of the installed tree under /usr (CPack's DEB generator).
# Its dependencies come from dpkg-shlibdeps, which reads the libraries the executables link
# (SDL2, libpng, giflib, zlib, X11 and Xext, and the C and C++ run times).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vgademos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ten real-time VGA demonstration programs on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Particles, a ray-cast maze, a morphing cube, a ray-traced ball, wireframes
and flights, each drawn through the VGA registers of a small emulated PC of
its own. vgademos shows a menu of them in the PC's text mode; each also runs
headless, into pictures, GIFs and WAVs, the same bit for bit on every run.")
set(CPACK_PACKAGE_CONTACT "VGA demos maintainers <maintainers@users.noreply.c-seed-406f6e0e.example>")
# Demonstrations of graphics, not games: nothing goes to /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The encoders' zlib, which the linker may reach only through libpng.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g")
include(CPack)

# The copyright file and the changelog every Debian package carries in its documentation folder;
# the changelog's first entry is the version being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vgademos \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "launcher/changelog begins with \"${changelog_top}\", not version ${PROJECT_VERSION}")
endif()
set(changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(vgademos_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A stripped installation leaves out the toolchain's .comment notes too (the C run time's start
# files bring theirs whatever the compiler is told).
set(bindir ${CMAKE_INSTALL_BINDIR})
set(libexecdir ${CMAKE_INSTALL_LIBEXECDIR})
set(objcopy ${CMAKE_OBJCOPY})
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB installed_elves "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@bindir@/vgademos"
                              "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@libexecdir@/vgademos/*")
    foreach(elf ${installed_elves})
      if(NOT IS_DIRECTORY "${elf}")
        execute_process(COMMAND "@objcopy@" --remove-section=.comment "${elf}" RESULT_VARIABLE failed)
        if(failed)
          message(FATAL_ERROR "objcopy could not take .comment out of ${elf}")
        endif()
      endif()
    endforeach()
  endif()
]] remove_comments @ONLY)
install(CODE "${remove_comments}")
