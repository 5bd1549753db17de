# The kinds of target that the project is made of.

# Sets `out` to the C++ sources below the given folders.
function(torvane_sources out)
  list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# A plug-in, lib/NAME.so, from the sources below the current folder. It is linked from objects, never from an archive,
# because its registries fill from static initialisers; tests that look inside it link NAME_objects.
function(torvane_plugin name)
  torvane_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  add_library(${name}_objects OBJECT ${sources})
  set_target_properties(${name}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_objects PUBLIC ${ARGN})

  add_library(${name} SHARED)
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE ${name}_objects)
endfunction()

# A test program, NAME_tests, from the sources below the given FOLDERS.
function(torvane_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;LINK")
  torvane_sources(sources ${arg_FOLDERS})
  add_executable(${name}_tests ${sources})
  set_target_properties(${name}_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_options(${name}_tests PRIVATE $<$<NOT:$<BOOL:${TORVANE_SANITIZE}>>:-O0>)
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name}_tests PRIVATE TORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                   TORVANE_BUILD_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(${name}_tests PRIVATE ${arg_LINK} GTest::gmock_main)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
endfunction()
