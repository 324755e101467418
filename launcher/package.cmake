# scripts/package: a Debian package of the installed tree under /usr (CPack's DEB generator).
# Its dependencies come from dpkg-shlibdeps, which reads the libraries the executables link
# (SDL2, libpng, giflib, zlib, X11 and Xext, and the C and C++ run times).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vgademos)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ten real-time VGA demonstration programs on an emulated PC")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Particles, a ray-cast maze, a morphing cube, a ray-traced ball, wireframes and
flights, each drawn through the VGA registers of a small emulated PC of its own.
vgademos shows a menu of them in the PC's text mode; each also runs headless,
into pictures, GIFs and WAVs, the same bit for bit on every run.")
set(CPACK_PACKAGE_CONTACT "VGA demos maintainers <maintainers@users.noreply.c-seed-406f6e0e.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The encoders' zlib, which the linker may reach only through libpng.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g")
include(CPack)
