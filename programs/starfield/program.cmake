add_program(starfield LIBS keys vga xms vectors)
# GCC notes the ABI of 32-byte vector arguments however the file's pragma asks; the four-lane
# helpers are always inlined into the AVX2 function, so no such argument is ever passed.
target_compile_options(starfield_lib PRIVATE -Wno-psabi)
