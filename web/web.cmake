# The WebAssembly builds, with Debian's emscripten (emcmake cmake): for each program the
# page's module (web/NAME.js and web/NAME.wasm, next to the page) and a batch build for
# Node with the host's files (NAME-batch.js), made by add_web_programs.

# Debian's emscripten runs its optimiser under the system's node, which does not look in
# Debian's module folder for the acorn it needs.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()

# ProgramExit unwinds the program from deep inside a run, so exceptions must be caught.
# WebAssembly SIMD carries the 16-byte rows of fillellipse: without it a frame takes five
# times as long. As natively, link-time optimisation lets the drawing calls inline (about
# a fifth off a frame).
add_compile_options(-fexceptions -msimd128)
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-flto)
  add_link_options(-flto)
endif()

set(CELLS_WEB_DIR ${PROJECT_BINARY_DIR}/web)

# The waits that suspend the program and give the browser its turn (console_web.cpp,
# display_web.cpp).
set(cells_page_link_options
  -fexceptions -sENVIRONMENT=web -sMODULARIZE=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=[\"cellsWaitForInput\",\"cellsWaitForFrame\",\"cellsScreenWait\"]"
  -sASYNCIFY_STACK_SIZE=65536 "-sEXPORTED_RUNTIME_METHODS=[\"FS\"]")
set(cells_node_link_options
  -fexceptions -sENVIRONMENT=node -sNODERAWFS=1 -sSINGLE_FILE=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

# The example patterns of program NAME, into OUT: every file of patterns/, except those
# that the README's table of example patterns (| `file` | program | ...) gives to the
# other program alone.
function(cells_examples name out)
  set(readme ${PROJECT_SOURCE_DIR}/README.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
  file(STRINGS ${readme} rows REGEX "^\\| `[^`]+` \\| (hazocell|vekcell) \\|")
  file(GLOB files RELATIVE ${PROJECT_SOURCE_DIR}/patterns CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/patterns/*)
  set(examples)
  foreach(file ${files})
    set(owner ${name})
    foreach(row ${rows})
      if(row MATCHES "^\\| `([^`]+)` \\| ([a-z]+) \\|" AND CMAKE_MATCH_1 STREQUAL file)
        set(owner ${CMAKE_MATCH_2})
      endif()
    endforeach()
    if(owner STREQUAL name)
      list(APPEND examples ${file})
    endif()
  endforeach()
  set(${out} ${examples} PARENT_SCOPE)
endfunction()

# add_web_programs(NAME MAIN): NAME's page module, whose in-memory file system holds its
# examples of patterns/ under their short names in /files (the folder page.js makes the
# working one), and NAME-batch.js.
function(add_web_programs name main)
  cells_examples(${name} examples)
  set_property(GLOBAL PROPERTY cells_${name}_patterns ${examples})
  string(SUBSTRING ${name} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${name} 1 -1 rest)

  add_executable(${name}_page ${main})
  target_link_libraries(${name}_page PRIVATE ${name}_core tools_console_page tools_display_web)
  set(embedded)
  foreach(pattern ${examples})
    set(file ${PROJECT_SOURCE_DIR}/patterns/${pattern})
    list(APPEND embedded "SHELL:--embed-file ${file}@/files/${pattern}")
    set_property(TARGET ${name}_page APPEND PROPERTY LINK_DEPENDS ${file})
  endforeach()
  target_link_options(${name}_page PRIVATE ${cells_page_link_options} -sEXPORT_NAME=create${first}${rest} ${embedded})
  set_target_properties(${name}_page PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${CELLS_WEB_DIR})

  add_executable(${name}_batch ${main})
  target_compile_definitions(${name}_page PRIVATE CELLS_VERSION="${PROJECT_VERSION}")
  target_compile_definitions(${name}_batch PRIVATE CELLS_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name}_batch PRIVATE ${name}_core tools_console_node tools_display_web)
  target_link_options(${name}_batch PRIVATE ${cells_node_link_options})
  set_target_properties(${name}_batch PROPERTIES OUTPUT_NAME ${name}-batch RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
endfunction()
