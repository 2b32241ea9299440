# Build conventions shared by every folder. Sources are found by glob so that a
# new file in a folder needs no edit of a shared list.

set(TARVIK_WARNINGS -Wall -Wextra)
if(TARVIK_WERROR)
  list(APPEND TARVIK_WARNINGS -Werror)
endif()

if(TARVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Coverage counters in every object, so the fuzz targets see the branches of
# the code they drive, not only their own.
if(TARVIK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Warnings for our own targets only; system headers (Qt, gtest) stay quiet.
function(tarvik_warnings target)
  target_compile_options(${target} PRIVATE ${TARVIK_WARNINGS})
endfunction()

# tarvik_core_library(name folder [deps...]): static library from folder/*.cpp.
function(tarvik_core_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  if(sources)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    tarvik_warnings(${name})
  else()
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# tarvik_qt_library(name folder [deps...]): Qt-layer library with AUTOMOC.
function(tarvik_qt_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$|\\.h$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    tarvik_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# tarvik_executable(name folder [deps...]): program from folder/*.cpp.
function(tarvik_executable name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_compile_definitions(${name} PRIVATE TARVIK_VERSION="${PROJECT_VERSION}")
  tarvik_warnings(${name})
endfunction()
