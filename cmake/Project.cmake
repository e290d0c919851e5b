# Shared build settings and the helpers each library, test and benchmark folder uses.

option(GAME_BUILD_TESTS "Build the test suites" ON)
option(GAME_BUILD_BENCH "Build the benchmarks" ON)
option(GAME_FUZZ "Build libFuzzer targets (needs clang); implies address,undefined" OFF)
# The short fuzz runs under CTest replay one fixed sequence (a seed and a run count, with a
# time cap), so a test run judges the code, not the dice; 0 draws a new seed each run.
set(GAME_FUZZ_SEED 1 CACHE STRING "libFuzzer seed of the short CTest fuzz runs (0: random)")
set(GAME_FUZZ_RUNS 20000 CACHE STRING "Inputs each short CTest fuzz run tries at most")
set(GAME_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
option(GAME_UNITY "Compile each library in unity batches" ON)
set(GAME_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
# GCC 12 warns falsely (-Warray-bounds) on string concatenations in files compiled with the
# precompiled header, so only clang's builds use it by default.
set(game_pch_default OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(game_pch_default ON)
endif()
option(GAME_PCH "Precompile the standard headers the libraries share" ${game_pch_default})
set(GAME_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Test sources per unity batch (0: a program's files in one)")
option(GAME_LLD "Link with lld when it is installed" ON)
option(GAME_CCACHE "Compile through ccache when it is installed" ON)
option(GAME_DEBUG_INFO "Full debug information in the plain build (CI builds to run tests only)" ON)
# ON: CTest runs each test in a process of its own, so a test that needs another to run
# first fails. OFF: one CTest test per program, run whole in the order of
# GAME_TEST_SHUFFLE_SEED: a process start costs about a quarter of a second, more than
# most tests, and CI on two cores cannot pay it three thousand times.
option(GAME_TEST_EACH_ALONE "CTest runs every test in its own process" ON)
set(GAME_TEST_SHUFFLE_SEED 1 CACHE STRING "The test order of whole-program CTest runs (GAME_TEST_EACH_ALONE=OFF)")

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# ccache for the developer's loop. The sloppiness lets it cache sources compiled with a
# precompiled header; an explicit CMAKE_<LANG>_COMPILER_LAUNCHER wins.
find_program(GAME_CCACHE_PROGRAM ccache)
if(GAME_CCACHE AND GAME_CCACHE_PROGRAM)
  foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
      set(CMAKE_${lang}_COMPILER_LAUNCHER
          ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
          ${GAME_CCACHE_PROGRAM})
    endif()
  endforeach()
endif()

# lld links the large test programs several times faster than ld.bfd.
if(GAME_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld GAME_HAS_LLD)
  if(GAME_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

add_compile_options(-Wall -Wextra)
# One clang build serves the sanitized tests and the fuzz targets: the libraries a fuzz target
# names carry the fuzzer's coverage instrumentation (game_fuzz_target), and only the fuzz
# programs link the fuzzer's main.
if(GAME_FUZZ AND NOT GAME_SANITIZE)
  set(GAME_SANITIZE address,undefined)
endif()
# Debug sections go out compressed: the test programs are several times smaller on disk.
# Not in the sanitized builds: their line tables are a tenth of a program, and compressing
# them took about a fifth of each link.
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib GAME_HAS_COMPRESSED_DEBUG)
if(GAME_HAS_COMPRESSED_DEBUG AND NOT GAME_SANITIZE)
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()
if(NOT GAME_DEBUG_INFO AND NOT GAME_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  # Nothing reads the debug information of a build that only runs the tests: about a third
  # less compile time.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -DNDEBUG")
endif()
if(GAME_SANITIZE)
  # Sanitized builds run tests only: line tables give the reports their source lines and
  # compile far faster than full debug information; so does clang's -O1 (GCC's -O1 warns
  # falsely on deliberate truncations, so GCC keeps -O2).
  if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(level -O2)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      set(level -O1)
    endif()
    set(CMAKE_C_FLAGS_RELWITHDEBINFO "${level} -g1 -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${level} -g1 -DNDEBUG")
  endif()
  add_compile_options(-fsanitize=${GAME_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${GAME_SANITIZE})
  # Their programs are not position independent: a sanitized test program carries about a
  # million relocations for the loader, which took about a sixth of each link.
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
endif()

# game_library(name SOURCES_GLOBS <globs...> [EXCLUDE <regex>] [DEPS <libs...>] [INCLUDES <dirs...>]
#              [NO_UNITY] [APP_CODE])
# A static library from globbed sources; the repository root is its include root.
# APP_CODE marks the app's code (screens, launcher, login, shell, UI kit): clang's sanitized
# builds do not optimise it, which halves its compile time; its tests spend their time in
# Cairo and Pango, which are optimised either way.
# Its sources compile in unity batches (GAME_UNITY): names at file scope (anonymous
# namespaces, statics, macros) must differ between the library's files. A library that
# cannot meet that passes NO_UNITY; one file can opt out with the source property
# SKIP_UNITY_BUILD_INCLUSION. The standard headers come precompiled (game_library_pchs).
function(game_library name)
  cmake_parse_arguments(GL "NO_UNITY;APP_CODE" "EXCLUDE" "SOURCES_GLOBS;DEPS;INCLUDES" ${ARGN})
  set(globs)
  foreach(g IN LISTS GL_SOURCES_GLOBS)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(GL_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${GL_EXCLUDE}")
  endif()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${GL_INCLUDES})
  target_link_libraries(${name} PUBLIC ${GL_DEPS} Threads::Threads)
  if(GAME_UNITY AND NOT GL_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GAME_UNITY_BATCH_SIZE})
  endif()
  set_property(GLOBAL APPEND PROPERTY GAME_LIBRARIES ${name})
  if(GL_APP_CODE AND GAME_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0>)
  endif()
endfunction()

# The standard headers most library files include, precompiled once for each group of
# libraries built with the same flags: the first library of a group by name precompiles them
# and the others reuse its header. They were about a quarter of a library's compile time.
# A group of fewer than three compile steps gets none: precompiling costs about two of them.
# Called once every library's flags are final (the fuzz targets add theirs last).
set(GAME_LIBRARY_PCH <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
    <functional> <map> <memory> <mutex> <optional> <string> <string_view> <unordered_map> <vector>)
function(game_library_pchs)
  if(NOT GAME_PCH)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY GAME_LIBRARIES)
  list(SORT libs)
  set(ids)
  foreach(lib IN LISTS libs)
    # The flags a library's files compile with beyond the build's own: its options and
    # definitions and those its libraries pass on, one level after another.
    get_target_property(key ${lib} COMPILE_OPTIONS)
    # Its own GAME_* definitions (paths and the like) are nothing the standard headers read.
    get_target_property(definitions ${lib} COMPILE_DEFINITIONS)
    list(FILTER definitions EXCLUDE REGEX "^GAME_")
    list(APPEND key "|" ${definitions})
    get_target_property(queue ${lib} LINK_LIBRARIES)
    set(seen)
    while(queue)
      list(POP_FRONT queue dep)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(NOT TARGET ${dep} OR dep IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${dep})
      foreach(property INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS INTERFACE_LINK_LIBRARIES)
        get_target_property(value ${dep} ${property})
        if(NOT value)
          continue()
        endif()
        if(property STREQUAL "INTERFACE_LINK_LIBRARIES")
          list(APPEND queue ${value})
        else()
          list(APPEND key "|${dep}:" ${value})
        endif()
      endforeach()
    endwhile()
    string(MD5 id "${key}")
    if(NOT id IN_LIST ids)
      list(APPEND ids ${id})
      set(group_${id})
      set(steps_${id} 0)
    endif()
    list(APPEND group_${id} ${lib})
    get_target_property(sources ${lib} SOURCES)
    list(LENGTH sources count)
    get_target_property(unity ${lib} UNITY_BUILD)
    if(unity)
      math(EXPR count "(${count} + ${GAME_UNITY_BATCH_SIZE} - 1) / ${GAME_UNITY_BATCH_SIZE}")
    endif()
    math(EXPR steps_${id} "${steps_${id}} + ${count}")
  endforeach()
  foreach(id IN LISTS ids)
    if(steps_${id} LESS 3)
      continue()
    endif()
    list(POP_FRONT group_${id} owner)
    target_precompile_headers(${owner} PRIVATE ${GAME_LIBRARY_PCH})
    # Without the headers' times in it the precompiled header is the same in every build
    # folder, so ccache reuses in one checkout what it compiled in another.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      target_compile_options(${owner} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    foreach(lib IN LISTS group_${id})
      target_precompile_headers(${lib} REUSE_FROM ${owner})
    endforeach()
  endforeach()
endfunction()

# game_link_bridge(target <libs...>): the app's bridge functions for a program of the given
# libraries. The native side declares them and the app (shell) defines them; a program that
# does not link the shell, directly or through its libraries, gets them from no_app.
function(game_link_bridge target)
  set(queue ${ARGN})
  set(seen)
  while(queue)
    list(POP_FRONT queue lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib STREQUAL "shell")
      return()
    endif()
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND queue ${deps})
    endif()
  endwhile()
  target_link_libraries(${target} PRIVATE no_app)
endfunction()

# Test code is compiled once and run briefly: optimising it and its full debug information
# cost most of a build's time. The libraries under test keep the build's own flags.
# Under clang's sanitizers it is not optimised at all (well over twice as fast to compile).
# Neither is it in a plain build without debug information, where GCC compiles it about a
# third faster at -O0.
function(game_test_code_flags target)
  if(GAME_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)
  elseif(NOT GAME_DEBUG_INFO AND NOT GAME_SANITIZE)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1>)
  else()
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
  endif()
endfunction()

# game_tests(name LIBS <libs...> [LABELS <labels...>] [COST <seconds>] [WINDOW] [WAITS]): one test
# program from every .cpp in the calling folder. COST marks a long one (about its seconds when run whole).
# WAITS marks one that waits most of its run (a whole client at the game's frame limit): it takes
# one of CTest's slots where every other test program takes two (scripts/test.sh gives CTest
# two slots a test program), so two such programs run where one busy program would.
# WINDOW marks a program that opens a window or types X events: CTest runs it on a virtual X
# display of its own (tests/support/own-display.sh), where it must get its window. Every other
# test program runs with no display at all. The build's tests/window-programs.txt lists the
# WINDOW programs for the runners that start programs themselves.
function(game_tests name)
  cmake_parse_arguments(GT "WINDOW;WAITS" "COST" "LIBS;LABELS" ${ARGN})
  find_package(GTest REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${GT_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  game_link_bridge(${name} ${GT_LIBS})
  game_test_code_flags(${name})
  # Test files share most of their headers and templates: compiled in unity batches they
  # build several times faster. Names at file scope must differ between a program's files.
  if(GAME_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GAME_TEST_UNITY_BATCH_SIZE})
    # A test's fixture in an anonymous namespace is one file's own; in a batch GCC takes the
    # included file for a header and warns about every test derived from it.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  # Tests find the source tree (fixtures, config/, golden images) through this, never
  # through __FILE__, which ccache may leave relative.
  target_compile_definitions(${name} PRIVATE GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # GoogleTest's headers are the heaviest part of every test file: one precompiled header
  # serves every test program.
  if(NOT TARGET game_test_pch)
    add_library(game_test_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(game_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_definitions(game_test_pch PRIVATE GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_precompile_headers(game_test_pch PRIVATE <gtest/gtest.h> <string> <vector>)
    game_test_code_flags(game_test_pch)
  endif()
  # A program given compile flags of its own (a pkg-config package's -D_REENTRANT) could
  # not use it: it precompiles its own.
  set(own_flags)
  foreach(lib IN LISTS GT_LIBS)
    if(TARGET ${lib})
      get_target_property(imported ${lib} IMPORTED)
      if(imported)
        get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
        get_target_property(definitions ${lib} INTERFACE_COMPILE_DEFINITIONS)
        if(options OR definitions)
          set(own_flags ON)
        endif()
      endif()
    endif()
  endforeach()
  if(own_flags)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <string> <vector>)
  else()
    target_precompile_headers(${name} REUSE_FROM game_test_pch)
  endif()
  set(launcher)
  if(GT_WINDOW)
    set(launcher bash ${CMAKE_SOURCE_DIR}/tests/support/own-display.sh)
    set_property(GLOBAL APPEND PROPERTY GAME_WINDOW_TEST_PROGRAMS ${name})
    # A display of its own for each test (and for listing them) when each runs alone.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}" TEST_LAUNCHER "${launcher}")
    set(no_display)
    set(no_display_each)
  else()
    # No other test reaches a display (a developer's desktop included).
    set(no_display "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:" "GAME_REQUIRE_DISPLAY=unset:")
    # Properties of discovered tests pass through a script that splits lists: X's alone.
    set(no_display_each ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  endif()
  set(slots 2)
  if(GT_WAITS)
    set(slots 1)
  endif()
  if(GAME_TEST_EACH_ALONE)
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES ${no_display_each} TIMEOUT 120 LABELS "${GT_LABELS}" PROCESSORS ${slots})
  else()
    add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${name}> --gtest_shuffle
             --gtest_random_seed=${GAME_TEST_SHUFFLE_SEED} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Only a hang guard: a whole-client program on two busy cores runs past ten minutes.
    set_tests_properties(${name} PROPERTIES TIMEOUT 1800 LABELS "${GT_LABELS}" PROCESSORS ${slots})
    if(no_display)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${no_display}")
    endif()
    # A long program (COST: about its seconds) starts first, so the last to end is no long one.
    if(GT_COST)
      set_tests_properties(${name} PROPERTIES COST ${GT_COST})
    endif()
  endif()
endfunction()

# game_test_sample_world(target): the target's tests (or benchmarks) copy the build's sample
# world (written once a build, tools/worldgen) from SAMPLE_WORLD_FILES_DIR; a program also
# waits for it.
function(game_test_sample_world target)
  target_compile_definitions(${target} PRIVATE SAMPLE_WORLD_FILES_DIR="${CMAKE_BINARY_DIR}/sample-world/files")
  get_target_property(kind ${target} TYPE)
  if(NOT kind STREQUAL "OBJECT_LIBRARY")
    add_dependencies(${target} sample_world_files)
  endif()
endfunction()

# game_client_shot_tests(name COST <seconds>): a test program that runs the client program
# against the testserver program on the sample world (whole-client shots; it WAITS).
function(game_client_shot_tests name)
  cmake_parse_arguments(GC "" "COST" "" ${ARGN})
  game_tests(${name} LIBS shell_host shell COST ${GC_COST} WAITS)
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/HeadlessLeakCheck.cpp)
  target_compile_definitions(${name} PRIVATE TESTSERVER_PATH="$<TARGET_FILE:testserver>"
                             CLIENT_PATH="$<TARGET_FILE:client>")
  add_dependencies(${name} testserver client)
  game_test_sample_world(${name})
endfunction()

# game_bench(name LIBS <libs...>): one benchmark program from every .cpp in the calling folder.
function(game_bench name)
  cmake_parse_arguments(GB "" "" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${GB_LIBS} benchmark::benchmark benchmark::benchmark_main)
  game_link_bridge(${name} ${GB_LIBS})
  # A sanitized build only checks that the benchmarks compile and link (they run from the
  # plain build): their own code is not optimised, instrumented or given line tables there
  # (a quarter less of their compile time); they link with the sanitized libraries.
  if(GAME_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g0> -fno-sanitize=all)
  endif()
endfunction()

# Adds every direct sub-folder of <dir> that has a CMakeLists.txt.
function(game_add_subdirs dir)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT entries)
  foreach(e IN LISTS entries)
    if(IS_DIRECTORY ${e} AND EXISTS ${e}/CMakeLists.txt)
      add_subdirectory(${e})
    endif()
  endforeach()
endfunction()

# game_fuzz_seeds(tool SOURCES <srcs...> LIBS <libs...> [DEFINES <defs...>] [ARGS <args...>])
# The program that writes a fuzz folder's starting corpus, and its CTest run: the fixture
# "<tool>" that game_fuzz_target's runs require. It writes into <build folder>/corpus unless
# ARGS give its arguments.
function(game_fuzz_seeds tool)
  cmake_parse_arguments(FS "" "" "SOURCES;LIBS;DEFINES;ARGS" ${ARGN})
  add_executable(${tool} ${FS_SOURCES})
  target_link_libraries(${tool} PRIVATE ${FS_LIBS})
  game_link_bridge(${tool} ${FS_LIBS})
  if(FS_DEFINES)
    target_compile_definitions(${tool} PRIVATE ${FS_DEFINES})
  endif()
  if(GAME_BUILD_TESTS)
    if(NOT FS_ARGS)
      set(FS_ARGS ${CMAKE_CURRENT_BINARY_DIR}/corpus)
    endif()
    add_test(NAME ${tool} COMMAND ${tool} ${FS_ARGS})
    set_tests_properties(${tool} PROPERTIES FIXTURES_SETUP ${tool} TIMEOUT 60 LABELS fuzz)
  endif()
endfunction()

# game_fuzz_target(name [SOURCES <srcs...>] LIBS <libs...> [DEFINES <defs...>] [SEEDS <tool>]
#                  [CORPUS <dir>] [MAX_LEN <n>] [TEST <test name>] [ENVIRONMENT <vars...>])
# A libFuzzer program (SOURCES default to <name>.cpp) and its run of a few seconds in CTest,
# named <name> unless TEST names it. With SEEDS the run starts from the corpus that
# game_fuzz_seeds tool writes: CORPUS, below the folder's build folder (default corpus).
function(game_fuzz_target name)
  cmake_parse_arguments(FT "" "SEEDS;CORPUS;MAX_LEN;TEST" "SOURCES;LIBS;DEFINES;ENVIRONMENT" ${ARGN})
  if(NOT FT_SOURCES)
    set(FT_SOURCES ${name}.cpp)
  endif()
  add_executable(${name} ${FT_SOURCES})
  target_link_libraries(${name} PRIVATE ${FT_LIBS})
  game_link_bridge(${name} ${FT_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Coverage only where the fuzzer looks: the target and the libraries it names. Instrumenting
  # every library for it cost the sanitized build about half again of its compile time.
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  foreach(lib IN LISTS FT_LIBS)
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    get_target_property(covered ${lib} GAME_FUZZ_COVERED)
    if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$" AND NOT covered)
      set_property(TARGET ${lib} APPEND PROPERTY COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
      set_property(TARGET ${lib} PROPERTY GAME_FUZZ_COVERED ON)
    endif()
  endforeach()
  if(FT_DEFINES)
    target_compile_definitions(${name} PRIVATE ${FT_DEFINES})
  endif()
  if(NOT GAME_BUILD_TESTS)
    return()
  endif()
  if(NOT FT_TEST)
    set(FT_TEST ${name})
  endif()
  set(args -seed=${GAME_FUZZ_SEED} -runs=${GAME_FUZZ_RUNS} -max_total_time=5 -timeout=10 -rss_limit_mb=2048)
  if(FT_MAX_LEN)
    list(APPEND args -max_len=${FT_MAX_LEN})
  endif()
  if(FT_SEEDS)
    if(NOT FT_CORPUS)
      set(FT_CORPUS corpus)
    endif()
    list(APPEND args ${CMAKE_CURRENT_BINARY_DIR}/${FT_CORPUS})
  endif()
  add_test(NAME ${FT_TEST} COMMAND ${name} ${args})
  set_tests_properties(${FT_TEST} PROPERTIES TIMEOUT 120 LABELS fuzz PROCESSORS 2)
  if(FT_SEEDS)
    set_tests_properties(${FT_TEST} PROPERTIES FIXTURES_REQUIRED ${FT_SEEDS})
  endif()
  if(FT_ENVIRONMENT)
    set_tests_properties(${FT_TEST} PROPERTIES ENVIRONMENT "${FT_ENVIRONMENT}")
  endif()
endfunction()

# Every fuzz target gets a run of a few seconds in CTest (fuzz tests are named fuzz_*): a
# program in fuzz/ linked with the fuzzer's main and with no test of its own gets
# "<name>_quick" over its folder's corpus/ when there is one.
function(game_fuzz_tests)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/fuzz/*)
  foreach(dir IN LISTS entries)
    if(NOT IS_DIRECTORY ${dir} OR NOT EXISTS ${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(tests DIRECTORY ${dir} PROPERTY TESTS)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(link_options ${target} LINK_OPTIONS)
      if(NOT type STREQUAL "EXECUTABLE" OR NOT "-fsanitize=fuzzer" IN_LIST link_options)
        continue()
      endif()
      set(covered OFF)
      foreach(test IN LISTS tests)
        if(test MATCHES "^${target}($|_)")
          set(covered ON)
        endif()
      endforeach()
      if(NOT covered)
        set(corpus)
        if(IS_DIRECTORY ${dir}/corpus)
          set(corpus ${dir}/corpus)
        endif()
        add_test(NAME ${target}_quick COMMAND ${target} -seed=${GAME_FUZZ_SEED} -runs=${GAME_FUZZ_RUNS} -max_total_time=5
                 -rss_limit_mb=2048 ${corpus})
        set_tests_properties(${target}_quick PROPERTIES TIMEOUT 120 LABELS fuzz PROCESSORS 2)
      endif()
    endforeach()
  endforeach()
endfunction()
