# Warnings, sanitizers and the helper that declares one component library.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Debug CACHE STRING "Build type" FORCE)
endif()

set(OVRIN_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Woverloaded-virtual -Wnull-dereference -Wextra-semi -Wformat=2 -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND OVRIN_WARNINGS -Wlogical-op -Wduplicated-cond)
endif()
if(OVRIN_WERROR)
  list(APPEND OVRIN_WARNINGS -Werror)
endif()

add_compile_definitions($<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)

if(OVRIN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(OVRIN_BUILD_FUZZ)
  # Every component is instrumented for coverage; the fuzz targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(OVRIN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(ovrin_warnings target)
  target_compile_options(${target} PRIVATE ${OVRIN_WARNINGS})
endfunction()

# ovrin_library(<name> [DEPS ...] [PUBLIC_DEPS ...] [TEST_DEPS ...])
# Declares ovrin_<name> (alias ovrin::<name>) from src/**/*.cpp with its public
# headers in include/, and, when tests/*_test.cpp exist, the GoogleTest
# executable ovrin_<name>_tests registered with CTest.
function(ovrin_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(ovrin_${name} STATIC ${srcs})
  add_library(ovrin::${name} ALIAS ovrin_${name})
  target_include_directories(ovrin_${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(ovrin_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  ovrin_warnings(ovrin_${name})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests AND OVRIN_BUILD_TESTS)
    add_executable(ovrin_${name}_tests ${tests})
    target_include_directories(ovrin_${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
      ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(ovrin_${name}_tests PRIVATE ovrin_${name} ${ARG_DEPS} ${ARG_PUBLIC_DEPS}
      ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    ovrin_warnings(ovrin_${name}_tests)
    add_test(NAME ${name} COMMAND ovrin_${name}_tests)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "OVRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
