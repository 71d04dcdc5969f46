# Shared target settings: warnings, sanitizers, aliases.

# Sanitizers apply to every target of the build, so that instrumented core libraries
# always link into instrumented programs.
if(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz build instruments every library for libFuzzer's coverage and for ASan and UBSan, so
# that a fuzzer sees the branches of the parser it drives and a fault inside the parser is caught
# where it happens; the fuzzers themselves link libFuzzer (-fsanitize=fuzzer, fuzz/).
if(TESSALY_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSALY_BUILD_FUZZ needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TESSALY_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(tessaly_apply_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(TESSALY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tessaly_core_library(NAME sources... DEPS deps...)
# One static library per core folder, exported as Tessaly::NAME. No Qt here.
function(tessaly_core_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tessaly_${name} STATIC ${ARG_SOURCES})
  add_library(Tessaly::${name} ALIAS tessaly_${name})
  target_include_directories(tessaly_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tessaly_${name} PUBLIC ${ARG_DEPS})
  tessaly_apply_options(tessaly_${name})
endfunction()

# tessaly_test(NAME sources... DEPS deps...)
# A GoogleTest executable registered with CTest; core tests run without a display.
function(tessaly_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  tessaly_apply_options(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
