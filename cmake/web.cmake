# The browser engine (make web): emscripten, against the libraries tools/build-web-deps.sh
# built into its cache (one "NAME=PREFIX REVISION" line each in NIMBREL_WEB_DEPS). Gives
# nimbrel.js and nimbrel.wasm; the page (web/index.html) and the game's data come from
# nimbrel-pack --web.
if(NOT NIMBREL_WEB_DEPS OR NOT EXISTS "${NIMBREL_WEB_DEPS}")
  message(FATAL_ERROR "Set NIMBREL_WEB_DEPS to the list tools/build-web-deps.sh wrote (make web does this)")
endif()
file(STRINGS "${NIMBREL_WEB_DEPS}" web_dep_lines)
foreach(line ${web_dep_lines})
  if(line MATCHES "^([a-z]+)=([^ ]*)( (.*))?$")
    set(WEB_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    set(WEB_${CMAKE_MATCH_1}_REVISION "${CMAKE_MATCH_4}")
  endif()
endforeach()
foreach(name zlib ogg vorbis png freetype glu ruby)
  if(NOT WEB_${name})
    message(FATAL_ERROR "${NIMBREL_WEB_DEPS} names no ${name}")
  endif()
  message(STATUS "web: ${name} ${WEB_${name}_REVISION} from ${WEB_${name}}")
endforeach()

set(RUBY_API_VERSION 3.1.0)
file(GLOB ruby_arch_dir LIST_DIRECTORIES true "${WEB_ruby}/include/ruby-${RUBY_API_VERSION}/wasm32-*")
file(STRINGS "${WEB_ruby}/lib/ruby-ext/objects.txt" ruby_ext_objects)
file(STRINGS "${WEB_ruby}/lib/ruby-ext/archives.txt" ruby_ext_archives)

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(REMOVE_ITEM WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/truetype/default_font.cpp)
set(font_array ${CMAKE_BINARY_DIR}/generated/default_font_data.cpp)
add_custom_command(OUTPUT ${font_array}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${NIMBREL_DEFAULT_FONT} -DOUTPUT=${font_array}
          -DNAME=nimbrel_default_font -P ${CMAKE_SOURCE_DIR}/cmake/embed-file.cmake
  DEPENDS ${NIMBREL_DEFAULT_FONT} ${CMAKE_SOURCE_DIR}/cmake/embed-file.cmake VERBATIM)

add_executable(nimbrel ${WEB_SOURCES} ${font_array})
target_include_directories(nimbrel PRIVATE src src/base src/opengl src/openal src/oggstreamer
  src/kit src/truetype)
target_include_directories(nimbrel SYSTEM PRIVATE
  ${WEB_ruby}/include/ruby-${RUBY_API_VERSION} ${ruby_arch_dir}
  ${WEB_png}/include ${WEB_zlib}/include ${WEB_vorbis}/include ${WEB_ogg}/include
  ${WEB_freetype}/include/freetype2 ${WEB_glu}/include)
target_compile_options(nimbrel PRIVATE -Wall -Wextra -O2
  "SHELL:-include ${CMAKE_SOURCE_DIR}/src/base/web_compat.h")

# The script-owned loop suspends the interpreter at every frame and sleep (Asyncify); its save
# area must hold the deepest stack a game reaches (the interpreter's own limit is set below it).
set(NIMBREL_WEB_STACK 1048576)
set(NIMBREL_WEB_ASYNCIFY_STACK 1048576)
# The interpreter raises SystemStackError once its C stack in linear memory passes this (less
# its 8 KB margin). The browser's own stack, which holds the wasm frames and which wasm cannot
# measure, grows one to five times as fast: in Chromium it is about 1 MB.
set(NIMBREL_WEB_STACK_LIMIT 131072)
target_compile_definitions(nimbrel PRIVATE NIMBREL_WEB_STACK_LIMIT=${NIMBREL_WEB_STACK_LIMIT})
target_link_libraries(nimbrel PRIVATE
  ${ruby_ext_objects} ${ruby_ext_archives} ${WEB_ruby}/lib/libruby-static.a
  ${WEB_vorbis}/lib/libvorbisfile.a ${WEB_vorbis}/lib/libvorbis.a ${WEB_ogg}/lib/libogg.a
  ${WEB_png}/lib/libpng16.a ${WEB_zlib}/lib/libz.a ${WEB_freetype}/lib/libfreetype.a
  ${WEB_glu}/lib/libGLU.a)
target_link_options(nimbrel PRIVATE -O2 -lopenal -lGL
  -sLEGACY_GL_EMULATION=1 -sGL_FFP_ONLY=0 -sMAX_WEBGL_VERSION=1
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=${NIMBREL_WEB_ASYNCIFY_STACK}
  "-sASYNCIFY_IMPORTS=['nb_web_wait_frame']"
  -sTOTAL_STACK=${NIMBREL_WEB_STACK} -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','addRunDependency','removeRunDependency']"
  -sERROR_ON_UNDEFINED_SYMBOLS=1
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/nimbrel.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/nimbrel_pre.js")
set_target_properties(nimbrel PROPERTIES SUFFIX .js
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/nimbrel.js;${CMAKE_SOURCE_DIR}/web/nimbrel_pre.js;${CMAKE_SOURCE_DIR}/cmake/web-invoke-stack.cmake")
# The page and the Ruby library a game may load, beside the engine for nimbrel-pack --web.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html
  DEPENDS ${CMAKE_SOURCE_DIR}/web/index.html VERBATIM)
add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)
add_custom_command(TARGET nimbrel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=${CMAKE_BINARY_DIR}/nimbrel.js -P ${CMAKE_SOURCE_DIR}/cmake/web-invoke-stack.cmake
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/ruby-lib
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${WEB_ruby}/lib/ruby/${RUBY_API_VERSION}
          ${CMAKE_BINARY_DIR}/ruby-lib
  COMMAND ${CMAKE_COMMAND} -E echo "${web_dep_lines}" > ${CMAKE_BINARY_DIR}/web-deps.txt
  VERBATIM)
