# Compiler settings that hold for every target.

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# The program finds the plug-ins at ../lib from itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

add_compile_options(-Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)
# No fused multiply-add: generated C and the plug-ins must round alike on every processor.
add_compile_options(-ffp-contract=off)
# Assertion reports name files relative to the project.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

if(TORVANE_SANITIZE)
  set(CMAKE_CXX_FLAGS_RELEASE "-O1 -g1")
  set(TORVANE_SANITIZER_FLAGS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  add_compile_options(${TORVANE_SANITIZER_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${TORVANE_SANITIZER_FLAGS})
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# Coverage for libFuzzer in every object, the plug-ins too: the harnesses link its main.
if(TORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TORVANE_FUZZ needs clang (CC=clang-19 CXX=clang++-19)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
