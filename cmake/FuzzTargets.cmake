# Fuzz targets: one source file per parser or decoder, <program>/fuzz/<name>_fuzz.cpp,
# defining LLVMFuzzerTestOneInput (see common/fuzz_target.h), with its seed
# corpus in <program>/fuzz/corpus/<name>/ and kept crash reproducers in
# <program>/fuzz/crashes/<name>/.
#
# Every build replays the corpus and the reproducers once, as a unit test,
# through a small driver (no clang needed). A build configured with -DFUZZ=ON
# and clang also makes <build>/fuzz/<name>_fuzz, the libFuzzer executable
# (with AddressSanitizer and UndefinedBehaviorSanitizer), which `./run fuzz`
# starts; the target "fuzzers" builds all of them.
option(FUZZ "Build the libFuzzer executables (needs clang)" OFF)
if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzzers)
endif()

add_library(fuzz_replay_main OBJECT ${CMAKE_CURRENT_LIST_DIR}/../common/fuzz/replay_main.cpp)
target_include_directories(fuzz_replay_main PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../common/include)

# add_fuzz_target(<name> LIBS <libs>...): the fuzz target of fuzz/<name>_fuzz.cpp
# in the calling program's folder.
function(add_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  set(crashes ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/crashes/${name})

  add_executable(${name}_fuzz_replay ${source})
  target_link_libraries(${name}_fuzz_replay PRIVATE ${ARG_LIBS} fuzz_replay_main)
  add_test(NAME ${name}_fuzz_replay COMMAND ${name}_fuzz_replay ${corpus} ${crashes})
  set_tests_properties(${name}_fuzz_replay PROPERTIES LABELS unit)

  if(FUZZ)
    add_executable(${name}_fuzz ${source})
    target_link_libraries(${name}_fuzz PRIVATE ${ARG_LIBS})
    target_include_directories(${name}_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/common/include)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers ${name}_fuzz)
  endif()
endfunction()
