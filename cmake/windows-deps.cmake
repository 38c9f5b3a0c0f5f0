# The Windows build's libraries, as imported targets, from the list tools/build-windows-deps.sh
# writes (one "NAME=PREFIX VERSION" line per library), and the runtime files the engine needs beside it.
if(NOT NIMBREL_WINDOWS_DEPS OR NOT EXISTS "${NIMBREL_WINDOWS_DEPS}")
  message(FATAL_ERROR "Set NIMBREL_WINDOWS_DEPS to the list tools/build-windows-deps.sh wrote "
                      "(make windows does this)")
endif()
file(STRINGS "${NIMBREL_WINDOWS_DEPS}" windows_dep_lines)
foreach(line ${windows_dep_lines})
  string(REGEX MATCH "^([a-z]+)=([^ ]*)" matched "${line}")
  if(matched)
    set(WIN_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endif()
endforeach()
foreach(name ruby sdl openal png vorbis ogg freetype)
  if(NOT WIN_${name})
    message(FATAL_ERROR "${NIMBREL_WINDOWS_DEPS} names no ${name}")
  endif()
endforeach()

set(MINGW_SYSROOT /usr/${NIMBREL_MINGW_HOST})
# windows.h without its min/max macros and rarely used parts, wherever a header pulls it in.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)
set(RUBY_API_VERSION 3.1.0)
set(RUBY_ARCH x64-mingw32)
set(RUBY_SO_NAME x64-msvcrt-ruby310)

add_library(nimbrel::ruby INTERFACE IMPORTED)
target_include_directories(nimbrel::ruby INTERFACE
  ${WIN_ruby}/include/ruby-${RUBY_API_VERSION}
  ${WIN_ruby}/include/ruby-${RUBY_API_VERSION}/${RUBY_ARCH})
target_link_libraries(nimbrel::ruby INTERFACE ${WIN_ruby}/lib/lib${RUBY_SO_NAME}.dll.a)

add_library(nimbrel::sdl INTERFACE IMPORTED)
target_include_directories(nimbrel::sdl INTERFACE ${WIN_sdl}/include)
target_link_libraries(nimbrel::sdl INTERFACE ${WIN_sdl}/lib/libSDL.dll.a)
# SDL's WinMain; libmingw32 must come first so that its start-up code pulls it in.
add_library(nimbrel::sdlmain INTERFACE IMPORTED)
target_link_libraries(nimbrel::sdlmain INTERFACE mingw32 ${WIN_sdl}/lib/libSDLmain.a
  ${WIN_sdl}/lib/libSDL.dll.a)

add_library(nimbrel::openal INTERFACE IMPORTED)
target_include_directories(nimbrel::openal INTERFACE ${WIN_openal}/include)
target_link_libraries(nimbrel::openal INTERFACE ${WIN_openal}/lib/libOpenAL32.dll.a)

# libpng, vorbisfile and libogg are linked in; zlib too (Debian's MinGW build of it).
add_library(nimbrel::png INTERFACE IMPORTED)
target_include_directories(nimbrel::png INTERFACE ${WIN_png}/include/libpng16)
target_link_libraries(nimbrel::png INTERFACE ${WIN_png}/lib/libpng16.a ${MINGW_SYSROOT}/lib/libz.a)

add_library(nimbrel::vorbisfile INTERFACE IMPORTED)
target_include_directories(nimbrel::vorbisfile INTERFACE ${WIN_vorbis}/include ${WIN_ogg}/include)
target_link_libraries(nimbrel::vorbisfile INTERFACE ${WIN_vorbis}/lib/libvorbisfile.a
  ${WIN_vorbis}/lib/libvorbis.a ${WIN_ogg}/lib/libogg.a)

add_library(nimbrel::freetype INTERFACE IMPORTED)
target_include_directories(nimbrel::freetype INTERFACE ${WIN_freetype}/include/freetype2)
target_link_libraries(nimbrel::freetype INTERFACE ${WIN_freetype}/lib/libfreetype.a
  ${MINGW_SYSROOT}/lib/libz.a)

# What the engine needs beside it, in its build folder as in a player's download: the DLLs
# (its own libraries' and MinGW's C and C++ runtimes) and Ruby's library under lib/ruby, where
# Ruby's DLL looks for it relative to its own folder.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE MINGW_LIBSTDCXX_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
  OUTPUT_VARIABLE MINGW_LIBGCC_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
set(NIMBREL_WINDOWS_DLLS
  ${WIN_ruby}/bin/${RUBY_SO_NAME}.dll
  ${WIN_sdl}/bin/SDL.dll
  ${WIN_openal}/bin/OpenAL32.dll
  ${MINGW_SYSROOT}/lib/zlib1.dll
  ${MINGW_SYSROOT}/lib/libwinpthread-1.dll
  ${MINGW_LIBSTDCXX_DLL}
  ${MINGW_LIBGCC_DLL})

# The DLLs lose their debugging sections on the way (the C++ runtime's alone are 20 MB).
set(stripped_dlls)
foreach(dll ${NIMBREL_WINDOWS_DLLS})
  get_filename_component(name ${dll} NAME)
  list(APPEND stripped_dlls $<TARGET_FILE_DIR:nimbrel>/${name})
endforeach()
function(nimbrel_windows_runtime target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${NIMBREL_WINDOWS_DLLS} $<TARGET_FILE_DIR:${target}>
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${stripped_dlls}
    COMMAND ${CMAKE_SOURCE_DIR}/tools/windows-ruby-lib.sh ${WIN_ruby} $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
