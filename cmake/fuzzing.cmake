# What every fuzzer's own configure shares: clang (libFuzzer and its
# coverage instrumentation need it), the project's settings, and every
# object instrumented for coverage and checked by both sanitizers, so that
# any sanitizer report ends the run as a finding.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "the fuzzer needs clang++ (-DCMAKE_CXX_COMPILER=clang++)")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/settings.cmake)
if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_compile_options(
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
