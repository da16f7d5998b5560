# Helpers every program's CMakeLists uses, so that targets are laid out alike.

# add_program(<target> <sources>...): an executable that lands in <build>/bin
# and is installed into <prefix>/bin.
function(add_program target)
  add_executable(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# install_manual(<page>...): manual pages, each installed into the folder of
# its section, which is the file's extension (tunesmith.1, cellwave.6), with
# @PROJECT_VERSION@ in it replaced by the version.
function(install_manual)
  foreach(page IN LISTS ARGN)
    get_filename_component(name ${page} NAME)
    get_filename_component(extension ${page} LAST_EXT)
    string(SUBSTRING ${extension} 1 -1 section)
    configure_file(${page} ${CMAKE_CURRENT_BINARY_DIR}/${name} @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endforeach()
endfunction()

# add_unit_test(<target> <sources>... [LIBS <libs>...]): a GoogleTest binary
# whose tests CTest finds one by one, labelled "unit:<target>": -L unit picks
# every unit test, -L unit:<target> one binary's tests.
function(add_unit_test target)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} PROPERTIES LABELS unit:${target} DISCOVERY_TIMEOUT 60)
endfunction()

# add_e2e_test(<name> COMMAND <cmd>... [TIMEOUT <s>]): a test that runs a real
# program the way a person would (tmux, Xvfb, a sound server), labelled "e2e".
# It runs under common/e2e/test_life.py, so that whatever it starts ends
# with it, however it ends (ctest's timeout too).
function(add_e2e_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name}
    COMMAND python3 -B ${CMAKE_SOURCE_DIR}/common/e2e/test_life.py ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS e2e TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "BIN_DIR=${CMAKE_BINARY_DIR}/bin;SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1")
endfunction()

# add_bench(<target> <sources>... [LIBS <libs>...]): a Google Benchmark binary
# in <build>/bench; benchmarks are run by hand (./run bench), not by CTest.
function(add_bench target)
  if(NOT BUILD_TESTING OR NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# install_desktop_entry(<name> <entry file> COMMAND <tool> <args>... [DEPENDS
# <files>...]): the program's desktop entry, installed into share/applications,
# and its icon <name>.png, which the tool draws at build time (the PNG's path
# is its last argument) and which is installed into the hicolor theme.
function(install_desktop_entry name entry)
  cmake_parse_arguments(ARG "" "" "COMMAND;DEPENDS" ${ARGN})
  set(icon ${CMAKE_BINARY_DIR}/icons/${name}.png)
  list(GET ARG_COMMAND 0 tool)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
    COMMAND ${ARG_COMMAND} ${icon}
    DEPENDS ${tool} ${ARG_DEPENDS}
    COMMENT "Drawing icons/${name}.png"
    VERBATIM)
  add_custom_target(${name}_menu_icon ALL DEPENDS ${icon})
  install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
endfunction()
