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

# Include roots. A library does not export the source tree: it exports a
# folder of its own in the build tree, include/<library>/, holding a link to
# each header directly in its source folder under the same name
# (include/tarvik_devices/devices/PortModel.h -> devices/PortModel.h). A file
# therefore sees, as "folder/File.h", only the headers of its own library and
# of the libraries it links; an include of any other folder fails to compile
# ("No such file or directory"). Headers in subfolders (qt/, dialogs/) belong
# to the libraries of those subfolders. A new header is picked up when CMake
# runs again, which the glob makes the build do by itself.
function(tarvik_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${headers})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC COPY_ON_ERROR)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# tarvik_core_library(name folder [deps...]): static library from folder/*.cpp
# (a header-only folder gives an interface library).
function(tarvik_core_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
    tarvik_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  tarvik_include_root(${name} ${folder})
endfunction()

# tarvik_qt_library(name folder [deps...]): Qt-layer library with AUTOMOC.
function(tarvik_qt_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC ${ARGN})
    tarvik_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
  tarvik_include_root(${name} ${folder})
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
  tarvik_include_root(${name} ${folder})
  tarvik_warnings(${name})
endfunction()
