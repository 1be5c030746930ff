# Helpers shared by every target of the project.

set(QUILLANE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
# How many files of a library or test program are compiled as one: they share most of what they
# include. Twelve at a time took about a sixth less processor time than six at a time; twenty-four,
# about a twentieth less again for the libraries and test programs of the sanitizer build (two
# cores, cold cache). An edit recompiles its whole batch.
set(QUILLANE_UNITY_BATCH 24)
# Batches are on unless CMAKE_UNITY_BUILD says otherwise: -DCMAKE_UNITY_BUILD=OFF compiles every file
# on its own (a command per file in compile_commands.json, for a developer's tools). The project's
# libraries, test programs and demogen take the switch; other targets keep CMake's default of single files.
if(DEFINED CMAKE_UNITY_BUILD)
  set(QUILLANE_UNITY ${CMAKE_UNITY_BUILD})
else()
  set(QUILLANE_UNITY ON)
endif()
set(QUILLANE_DATA_DIR ${QUILLANE_ROOT}/data)

add_library(quillane_warnings INTERFACE)
target_compile_options(quillane_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
if(QUILLANE_WERROR)
  target_compile_options(quillane_warnings INTERFACE -Werror)
endif()

# lld links the large test programs in about half the processor time of the default linker, and
# links are what a build waits for at its end.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUILLANE_HAVE_LLD)
if(QUILLANE_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(QUILLANE_SANITIZE OR QUILLANE_FUZZ)
  # -O1: the instrumented code runs several times faster than unoptimised code, for a little more
  # compile time. -g1: line tables are all a report's stack needs, and full debug information
  # would cost most of these builds' compile and link time. Frame pointers keep the stacks whole.
  add_compile_options(-O1 -g1 -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # The crash symboliser finds an address's source line through the address-range table, which
    # clang leaves out unless asked.
    add_compile_options(-gdwarf-aranges)
  endif()
endif()
if(QUILLANE_SANITIZE STREQUAL "thread")
  # The threads' build: the rest of the sanitizer build's rules hold (QUILLANE_SANITIZE is defined,
  # the unit tests and the SANITIZED roads run, with its budgets), with ThreadSanitizer in place of
  # the memory sanitizers, which cannot share a program with it.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR QUILLANE_FUZZ)
    message(FATAL_ERROR "QUILLANE_SANITIZE=thread needs clang and no QUILLANE_FUZZ")
  endif()
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(QUILLANE_SANITIZE=1 QUILLANE_SANITIZE_THREAD=1)
elseif(QUILLANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QUILLANE_SANITIZE=1)
endif()
if(QUILLANE_FUZZ)
  # The fuzzers learn which edges an input ran. The operands of comparisons and the targets of
  # indirect calls teach them more, but make every instrumented test about a quarter slower: the
  # short runs of CI go without them; a long fuzzing run turns QUILLANE_FUZZ_COMPARES on.
  set(QUILLANE_COVERAGE inline-8bit-counters,pc-table)
  if(QUILLANE_FUZZ_COMPARES)
    string(APPEND QUILLANE_COVERAGE ,indirect-calls,trace-cmp)
  endif()
  add_compile_options(-fsanitize-coverage=${QUILLANE_COVERAGE} -fsanitize=address,undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(QUILLANE_SANITIZE=1 QUILLANE_FUZZ=1)
endif()

# The files each library and test program compiles, written by the build for the name-twin check
# (tests/layering), one list per target: quillane_write_source_list.
set(QUILLANE_SOURCE_LISTS ${CMAKE_BINARY_DIR}/source-lists)

# quillane_write_source_list(TARGET KIND): TARGET's SOURCES as the build resolves them (generator
# expressions included), in ${QUILLANE_SOURCE_LISTS}/TARGET.txt: a first line of KIND ("library",
# "test program" or "program", a tool compiled in batches) and the target's folder relative to the
# project, then one file a line, a relative one standing under that folder.
function(quillane_write_source_list target kind)
  get_filename_component(root ${QUILLANE_ROOT} ABSOLUTE)
  file(RELATIVE_PATH folder ${root} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GENERATE OUTPUT ${QUILLANE_SOURCE_LISTS}/${target}.txt
    CONTENT "${kind} ${folder}\n$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,\n>\n")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, so that a new
# subsystem, test program or benchmark only needs its own folder.
function(quillane_add_subfolders)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# quillane_library(NAME [EXCLUDE files...] [ALONE files...]): a static library from every .cpp below
# the current folder (a sub-folder with a CMakeLists.txt of its own is another library, and the
# EXCLUDE files, relative to the folder, belong to a program), with alias quillane::NAME. Its .h
# files are among its sources too: nothing compiles them there, but the name-twin check reads its
# list. Its files are compiled QUILLANE_UNITY_BATCH at a time, a fraction of their cost one by one: names
# private to a file must differ between the files of one library (tests/layering checks that, a
# header's names against every file), and a file that cannot share a batch for another cause is
# listed after ALONE, with that cause beside it. Headers are
# included as "<folder>/<header>" from sourcecode/, but each library exports only its own folder:
# the include root it hands on holds one link, <folder> -> its sources, so a target sees the
# headers of the libraries it links and no others (tests/layering checks the direction).
function(quillane_library name)
  cmake_parse_arguments(L "" "" "EXCLUDE;ALONE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(lists ${nested})
    get_filename_component(dir ${lists} DIRECTORY)
    set(kept)
    foreach(source ${sources})
      string(FIND "${source}" "${dir}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
  endforeach()
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${QUILLANE_UNITY} UNITY_BUILD_BATCH_SIZE ${QUILLANE_UNITY_BATCH})
  if(L_ALONE)
    set_source_files_properties(${L_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  add_library(quillane::${name} ALIAS ${name})
  get_filename_component(tree ${QUILLANE_ROOT}/sourcecode ABSOLUTE)
  file(RELATIVE_PATH folder ${tree} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(link_parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PRIVATE quillane_warnings)
  # For tests/headers, which compiles each header of each library on its own.
  set_property(GLOBAL APPEND PROPERTY QUILLANE_LIBRARIES ${name})
  set_target_properties(${name} PROPERTIES QUILLANE_FOLDER ${folder})
  quillane_write_source_list(${name} library)
endfunction()

# Tests come in three kinds, each a CTest label, so one kind can be run alone (`ctest -L unit`):
#   unit    a reader, writer, parser, the VM or a subsystem on its own: seconds each;
#   road    a whole-game road: a play file, a demo scene, a mini-game or an editor played through;
#   window  the built program in a virtual X display, driven by X events.
# The sanitizer build registers the unit tests but those named RELEASE_UNITS, and only the roads
# named SANITIZED: memory faults hide in readers and writers, and in what the game does over a long
# play (every .play road and the restless player's long plays are named, and run there only); the
# other roads drive the same code again. RELEASE_UNITS name unit tests that play the game frame by
# frame through the software renderer (a scene edited, a mini-game or a talk played): under the
# sanitizers they cost most of the test stage and check the code the .play roads play there.
# Its tests' guards and processor-time budgets are QUILLANE_TEST_TIME_FACTOR times the release
# build's, since every step there takes several times the work.
if(QUILLANE_SANITIZE)
  set(QUILLANE_TEST_TIME_FACTOR 4)
else()
  set(QUILLANE_TEST_TIME_FACTOR 1)
endif()
# The watchdog every test runs under (tests/support/TestWatch.cpp, built by tests/CMakeLists.txt).
set(QUILLANE_TEST_WATCH ${CMAKE_BINARY_DIR}/bin/quillane-test-watch)

# The compile options every test program shares with the precompiled headers it reuses
# (tests/CMakeLists.txt makes them once for all): line tables only, which is what a failure's
# backtrace needs, for much less to compile and link than full debug information.
function(quillane_test_compile_options target)
  target_link_libraries(${target} PRIVATE GTest::gtest)
  quillane_test_code_options(${target})
endfunction()

# The same options without GoogleTest: code that calls the product as a test does (a fuzz target).
function(quillane_test_code_options target)
  target_link_libraries(${target} PRIVATE quillane_warnings)
  target_compile_options(${target} PRIVATE -g1)
  # The product the tests call keeps its own optimisation; the test code itself, thin calls into it,
  # runs about as fast unoptimised and compiles in two thirds of the time it takes at -O1; with the
  # sanitizers' checks in it, in less than half the time at -O0 than at -Og.
  if(QUILLANE_SANITIZE OR QUILLANE_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -Og)
  endif()
  if(QUILLANE_FUZZ)
    # The fuzzers learn from the coverage of the product they call; in test code it would only cost
    # compile time and run time.
    target_compile_options(${target} PRIVATE -fno-sanitize-coverage=${QUILLANE_COVERAGE})
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 loses the system-header mark of precompiled code and then reports its known false
    # bounds warnings of std::string's inlined copies in every test; the sanitizer build checks bounds.
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
endfunction()

# quillane_test(NAME LIBS... [KIND unit|road|window] [ROAD patterns...] [WINDOW patterns...]
#               [SANITIZED patterns...] [RELEASE_UNITS patterns...] [OWN_PROCESS suites...] [TIMEOUT SECONDS]):
# one GoogleTest program from every .cpp in the current folder, its tests of KIND (unit) but for
# those matching the GoogleTest patterns after ROAD and WINDOW ("Suite.*", "Suite.Test").
# SANITIZED: roads that run in the sanitizer build instead. RELEASE_UNITS: unit tests that run in
# the release build only. OWN_PROCESS: unit suites that share a process with no other suite, since
# they set up what a process reads once (the software renderer's threads).
# Each test runs under the watchdog (tests/support/TestWatch.cpp), which ends it when it hangs, with
# the processor-time budget of its kind (unit, road or window).
function(quillane_test name)
  cmake_parse_arguments(T "" "KIND" "ROAD;WINDOW;SANITIZED;RELEASE_UNITS;OWN_PROCESS" ${ARGN})
  list(JOIN T_ROAD ":" T_ROAD)
  list(JOIN T_WINDOW ":" T_WINDOW)
  list(JOIN T_SANITIZED ":" T_SANITIZED)
  find_package(GTest REQUIRED)
  if(NOT T_KIND)
    set(T_KIND unit)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  get_property(fixture_files DIRECTORY PROPERTY QUILLANE_FIXTURE_FILES)
  if(fixture_files)
    list(REMOVE_ITEM sources ${fixture_files})
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${T_UNPARSED_ARGUMENTS} GTest::gtest GTest::gtest_main
    quillane_warnings quillane_test_support)
  target_compile_definitions(test_${name} PRIVATE
    QUILLANE_DATA_DIR="${QUILLANE_DATA_DIR}"
    QUILLANE_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  # CTest runs the program (its tests, and their listing) through the watchdog.
  set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR ${QUILLANE_TEST_WATCH})
  add_dependencies(test_${name} quillane-test-watch)
  quillane_test_compile_options(test_${name})
  target_precompile_headers(test_${name} REUSE_FROM quillane_test_pch)
  # Test files share most of what they include: compiled QUILLANE_UNITY_BATCH at a time, a test
  # program costs little more than half as much. Names private to a test file must therefore differ
  # between the files of one program (tests/layering checks that), and so must the names a file's
  # own code looks up without qualification (an anonymous namespace is one for the whole batch).
  set_target_properties(test_${name} PROPERTIES UNITY_BUILD ${QUILLANE_UNITY} UNITY_BUILD_BATCH_SIZE ${QUILLANE_UNITY_BATCH})
  quillane_write_source_list(test_${name} "test program")

  # (label, filter) for each kind the program holds. A road the sanitizer build runs is left out of
  # the release build: there it drove the same code again, uninstrumented, for a quarter of the
  # release tests' time.
  set(kinds)
  set(released)
  if(T_SANITIZED)
    set(released "-${T_SANITIZED}")
  endif()
  if(T_KIND STREQUAL "unit")
    set(others ${T_ROAD} ${T_WINDOW})
    if(QUILLANE_SANITIZE)
      list(APPEND others ${T_RELEASE_UNITS})
    endif()
    list(JOIN others ":" others)
    if(others)
      list(APPEND kinds "unit|-${others}")
    else()
      list(APPEND kinds "unit|*")
    endif()
    if(T_ROAD AND NOT QUILLANE_SANITIZE)
      list(APPEND kinds "road|${T_ROAD}${released}")
    endif()
    if(T_WINDOW AND NOT QUILLANE_SANITIZE)
      list(APPEND kinds "window|${T_WINDOW}")
    endif()
  elseif(NOT QUILLANE_SANITIZE)
    if(T_KIND STREQUAL "road")
      list(APPEND kinds "road|*${released}")
    else()
      list(APPEND kinds "window|*")
    endif()
  endif()
  if(T_SANITIZED AND QUILLANE_SANITIZE)
    list(APPEND kinds "road|${T_SANITIZED}")
  endif()
  if(NOT kinds)
    # Nothing of it runs in this build: the program is built only on request.
    set_target_properties(test_${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()

  include(GoogleTest)
  # The software renderer draws on the test's own thread: tests already run side by side, and its
  # worker threads, still exiting when the leak checker stops the process, can crash that checker.
  foreach(kind ${kinds})
    string(REPLACE "|" ";" kind "${kind}")
    list(GET kind 0 label)
    list(GET kind 1 filter)
    # CTest starts the costliest first: the window tests, then the roads, overlap the many short
    # ones instead of trailing after them.
    set(cost 0)
    if(label STREQUAL "window")
      set(cost 200)
    elseif(NOT label STREQUAL "unit")
      set(cost 100)
    endif()
    if(label STREQUAL "unit")
      # Several tests per process (cmake/TestBatches.cmake): a process's start (the
      # game's programs load some 160 shared libraries; an instrumented one also sets up its
      # sanitizers and checks for leaks at its end) costs more than most unit tests.
      set(include ${CMAKE_CURRENT_BINARY_DIR}/test_${name}_${label}_batches_include.cmake)
      string(CONCAT content
        "include(\"${QUILLANE_ROOT}/cmake/TestBatches.cmake\")\n"
        "quillane_add_test_batches(test_${name} \"$<TARGET_FILE:test_${name}>\" \"${QUILLANE_TEST_WATCH}\" "
        "[==[${filter}]==] \"${CMAKE_CURRENT_BINARY_DIR}\" LP_NUM_THREADS=0 test_${name}_${label} \"${T_OWN_PROCESS}\" "
        "LABELS ${label} COST ${cost} ENVIRONMENT_MODIFICATION QUILLANE_TEST_KIND=set:${label})\n")
      file(GENERATE OUTPUT ${include} CONTENT "${content}")
      set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
    else()
      # The listing only reads the program's table of tests: its limit catches a program that hangs
      # before main.
      gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 1200 TEST_FILTER "${filter}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} TEST_LIST test_${name}_${label}
        PROPERTIES LABELS ${label} COST ${cost} ENVIRONMENT LP_NUM_THREADS=0
        ENVIRONMENT_MODIFICATION QUILLANE_TEST_KIND=set:${label})
    endif()
    quillane_test_time_limit(test_${name}_${label})
  endforeach()
endfunction()

# quillane_test_fixture(NAME FILES files... LIBS libs...): code several test programs share (a
# fixture, a maker of test files), compiled once as the static library test_fixture_NAME with the
# test programs' options, where each program used to compile it again. Declared before the
# folder's quillane_test, whose program then links it rather than compiling its files. The library
# is built only for the programs that link it.
function(quillane_test_fixture name)
  cmake_parse_arguments(F "" "" "FILES;LIBS" ${ARGN})
  list(TRANSFORM F_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  add_library(test_fixture_${name} STATIC EXCLUDE_FROM_ALL ${F_FILES})
  target_link_libraries(test_fixture_${name} PUBLIC ${F_LIBS} quillane_test_support)
  target_compile_definitions(test_fixture_${name} PRIVATE QUILLANE_DATA_DIR="${QUILLANE_DATA_DIR}")
  quillane_test_compile_options(test_fixture_${name})
  target_precompile_headers(test_fixture_${name} REUSE_FROM quillane_test_pch)
  set_property(DIRECTORY APPEND PROPERTY QUILLANE_FIXTURE_FILES ${F_FILES})
endfunction()

# quillane_build_check_test(TEST TARGET): the CTest test TEST builds TARGET (a check made of
# compiles: header_check, source_check), what an edit left out of date. It is added when CTest
# reads the current folder, as the test programs' tests are, and runs under the watchdog like
# them, with a compiler's budget, alone, so that the compiler does not take the cores from tests
# that drive a program at its pace.
function(quillane_build_check_test test target)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_test.cmake)
  file(WRITE ${file}
    "add_test(${test} \"${QUILLANE_TEST_WATCH}\" \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target ${target})\n"
    "set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE LABELS unit ENVIRONMENT QUILLANE_TEST_KIND=build)\n"
    "set(${target}_tests ${test})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  add_dependencies(${target} quillane-test-watch)
  quillane_test_time_limit(${target}_tests)
endfunction()

# quillane_test_time_limit(LIST): once CTest has read the tests the CTest variable LIST names
# (gtest_discover_tests' TEST_LIST), they get CTest's limit behind the watchdog's
# (cmake/TestTimeLimit.cmake).
function(quillane_test_time_limit list)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${list}_limit.cmake)
  file(WRITE ${file} "include(\"${QUILLANE_ROOT}/cmake/TestTimeLimit.cmake\")\n"
                     "quillane_set_time_limits(\"\${${list}}\" \"${QUILLANE_TEST_WATCH}\")\n")
  # After gtest_discover_tests' own list, which adds the tests and sets LIST.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# quillane_bench(NAME SOURCES... LIBS ...): a Google Benchmark program; it may include the tests'
# "support/<header>" helpers (the headless engine's set-up). Benchmarks are built where they are
# run, by the target `benchmarks` (or their own name), not by `all`: CI runs none of them, and
# building them would cost its release build about a seventh.
function(quillane_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(bench_${name} EXCLUDE_FROM_ALL ${B_SOURCES})
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks bench_${name})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark quillane_warnings quillane_test_support)
  target_compile_options(bench_${name} PRIVATE -g1)  # line tables are what a profile needs
endfunction()

# quillane_fuzz(NAME SOURCE LIBS...): a libFuzzer target; its seed corpus is fuzz/corpus/NAME.
# Every target is linked into one program, quillane-fuzz (fuzz/CMakeLists.txt): one link of the
# instrumented product in place of one for each target. fuzz_NAME is the target's objects, its
# source compiled alone (names private to a file stay private) with libFuzzer's two entry points
# renamed to NAME's own; the program picks a target by the name it was started as,
# bin/fuzz_NAME, a link to it.
function(quillane_fuzz name source)
  add_library(fuzz_${name} OBJECT ${source})
  set_target_properties(fuzz_${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(fuzz_${name} PRIVATE ${ARGN} quillane_test_support)
  # The product the target calls carries the coverage the fuzzer learns from; the target's own
  # file, a thin caller like a test's, is compiled as test files are, on their precompiled headers.
  quillane_test_code_options(fuzz_${name})
  target_precompile_headers(fuzz_${name} REUSE_FROM quillane_test_pch)
  target_compile_definitions(fuzz_${name} PRIVATE LLVMFuzzerTestOneInput=quillane_fuzz_one_${name}
    LLVMFuzzerInitialize=quillane_fuzz_init_${name})
  set_property(GLOBAL APPEND PROPERTY QUILLANE_FUZZ_TARGETS ${name})
endfunction()
