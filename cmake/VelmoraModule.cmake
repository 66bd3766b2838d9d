# One static library per source folder under src/client. The folders call each
# other both ways (the game tick calls the rules, the rules call the world), so
# the program and the tests link them all through `velmora_core`, an archive
# group that the linker rescans until every reference is resolved.

set(VELMORA_SRC_ROOT ${PROJECT_SOURCE_DIR}/src/client)
set_property(GLOBAL PROPERTY VELMORA_MODULES "")

# velmora_module(<folder> [LIBS <extra link libraries>...] [NO_UNITY <file>...])
# With VELMORA_UNITY the folder's sources are compiled VELMORA_UNITY_BATCH to a
# unit: most of a source's compile time went to parsing the same standard and
# project headers again. NO_UNITY names the files that must stay units of
# their own (a file-local name that another file of the folder also uses, a
# macro or a using-directive that would reach the files after it). The units
# take the sources in name order, so a new file can move others into another
# unit: a "redefinition" error in a unity_N_cxx.cxx names the file to list.
# A touched source rebuilds only its own unit.
function(velmora_module folder)
  cmake_parse_arguments(ARG "" "" "LIBS;NO_UNITY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${VELMORA_SRC_ROOT}/${folder}/*.cpp ${VELMORA_SRC_ROOT}/${folder}/*.c)
  set(target vl_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${VELMORA_SRC_ROOT})
    target_include_directories(${target} SYSTEM PUBLIC ${STB_INCLUDE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    if(VELMORA_FUZZ_COVERAGE)
      target_compile_options(${target} PRIVATE ${VELMORA_FUZZ_COVERAGE})
    endif()
    if(VELMORA_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON
        UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
      foreach(file IN LISTS ARG_NO_UNITY)
        if(NOT EXISTS ${VELMORA_SRC_ROOT}/${folder}/${file})
          message(FATAL_ERROR "velmora_module(${folder}): NO_UNITY names ${file}, which is not in the folder")
        endif()
        set_source_files_properties(${VELMORA_SRC_ROOT}/${folder}/${file}
          TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endforeach()
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${VELMORA_SRC_ROOT})
    target_include_directories(${target} SYSTEM INTERFACE ${STB_INCLUDE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_MODULES ${target})
endfunction()

# Called once after every module: the core library that the program and every
# test binary link.
function(velmora_core_library)
  get_property(modules GLOBAL PROPERTY VELMORA_MODULES)
  add_library(velmora_core INTERFACE)
  # Only archives go into the rescanned group; a folder of headers alone
  # (an interface library) is linked beside it.
  set(archives "")
  foreach(m IN LISTS modules)
    get_target_property(type ${m} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      target_link_libraries(velmora_core INTERFACE ${m})
    else()
      list(APPEND archives ${m})
    endif()
  endforeach()
  string(REPLACE ";" "," group "${archives}")
  target_link_libraries(velmora_core INTERFACE "$<LINK_GROUP:RESCAN,${group}>")
  foreach(m IN LISTS modules)
    target_include_directories(velmora_core INTERFACE $<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(velmora_core INTERFACE $<TARGET_PROPERTY:${m},INTERFACE_LINK_LIBRARIES>)
  endforeach()
endfunction()

# The compile settings of every test binary. They are the same for all, so
# one precompiled GoogleTest serves them all: vl_test_pch makes it once a
# build (made once a binary, it took each of them several seconds).
function(velmora_test_compile_settings target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE vl_test_support velmora_core GTest::gtest GTest::gmock vl_test_main)
  # The test sources are most of what a build compiles, and most of each one's
  # time went to parsing GoogleTest and optimising the bodies of its test
  # macros. The code under test keeps the build's level (it lives in the
  # libraries); the tests themselves need no more than -Og, and GoogleTest is
  # parsed once per build.
  # In the sanitizer build (clang) the test code is not optimised at all:
  # instrumented, -Og (clang's -O1) took twice as long to compile as -O0,
  # and the tests' run time is spent in the libraries, which keep -O1.
  if(VELMORA_SANITIZE OR VELMORA_FUZZ)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -Og)
  endif()
  # Debug information more than doubled a test object's compile time and the
  # size of each precompiled header. The sanitizer build keeps its line
  # tables, which its reports need.
  if(NOT VELMORA_SANITIZE AND NOT VELMORA_FUZZ)
    target_compile_options(${target} PRIVATE -g0)
  endif()
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The font tests index the per-character tables with character literals,
    # which are never negative.
    target_compile_options(${target} PRIVATE -Wno-char-subscripts)
  endif()
  if(target STREQUAL "vl_test_pch")
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  else()
    if(NOT TARGET vl_test_pch)
      set(pch_source ${CMAKE_BINARY_DIR}/tests/test_pch.cpp)
      if(NOT EXISTS ${pch_source})
        file(WRITE ${pch_source} "// Only the precompiled GoogleTest of the test binaries.\n")
      endif()
      add_library(vl_test_pch OBJECT ${pch_source})
      velmora_test_compile_settings(vl_test_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM vl_test_pch)
  endif()
endfunction()

# velmora_tests(<folder> [LABELS <label>...] [SLOW <pattern>...] [TIMEOUT <seconds>]
#               [NO_UNITY <file>...])
# One GoogleTest binary per test folder; each test case becomes a CTest test.
# Labels: gl (needs a GL context, run under Xvfb), net (loopback sockets),
# slow (more than a few seconds). LABELS apply to every test of the folder;
# SLOW gives the slow ones (each may take up to 900 s, 1800 s in the
# sanitizer build, instead of the folder's TIMEOUT): CMake regular
# expressions, each matched against the whole GoogleTest name ("Suite.Test",
# "Prefix/Suite.Test/0"), so that `ctest -LE slow` leaves out only the tests
# that take long.
#
# Every binary is also listed in <build>/tests/test-binaries.txt and the
# tests' environment in <build>/tests/test-environment.txt (one VAR=value a
# line), so that scripts/test can run each binary shuffled in one process
# exactly as CTest runs its tests (from the build folder).
function(velmora_tests folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;LIBS;SLOW;NO_UNITY" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
    # Each GL test runs in a process of its own, which opens its context and
    # compiles the shader programs it draws with on the software renderer
    # before its first check: a world frame's took 6 s on a quiet machine and
    # 15 to 20 s beside a loaded run, and a machine whose other cores start
    # processes and copy memory stretches that several times again.
    if("gl" IN_LIST ARG_LABELS)
      set(ARG_TIMEOUT 600)
    endif()
  endif()
  # A test labelled slow may take longer than the folder's limit (a whole
  # frame of the sample city on the software renderer takes many seconds),
  # twice as long again in the sanitizer build.
  set(VELMORA_SLOW_TEST_TIMEOUT 900)
  if(VELMORA_SANITIZE OR VELMORA_FUZZ)
    set(VELMORA_SLOW_TEST_TIMEOUT 1800)
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  velmora_test_compile_settings(${target})
  if(ARG_LIBS)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  endif()
  # Loading the precompiled GoogleTest (about 90 MB) was the largest share of
  # a small test object's time: the sources are compiled eight to a unit.
  # NO_UNITY names the files whose file-local names clash with another's.
  if(VELMORA_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # g++ takes a source included into a unit for a header and warns of every
    # test fixture in its anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    foreach(file IN LISTS ARG_NO_UNITY)
      set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/${folder}/${file}
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  set(profile ${CMAKE_BINARY_DIR}/test-profile)
  file(MAKE_DIRECTORY ${profile})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    TEST_LIST ${target}_TESTS
    PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  # gtest_discover_tests flattens list-valued properties, so the labels and
  # the environment are set by a script that CTest runs after discovery.
  set(labels "${folder};${ARG_LABELS}")
  set(environment
    # VELMORA_TRACE=1: the tests read the trace lines (status, ticks, chat).
    "VELMORA_NO_DIALOGS=1;SDL_AUDIODRIVER=dummy;VELMORA_LAN_TARGETS=127.0.0.1;VELMORA_TRACE=1"
    "VELMORA_PROFILE_DIR=${profile};VELMORA_DATA_DIR=${CMAKE_BINARY_DIR}/data"
    "VELMORA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
    # The copies of the program that the whole-program tests start draw a
    # frame at most every 16 ms (SpawnProgram passes this on): on the
    # software GL driver a menu or a quiet game drew hundreds a second that
    # no test looked at, processor time the tests beside them waited for.
    "VELMORA_FRAME_LEAST_MS=16"
    # No desktop bus under test: its client library leaks at exit.
    "DBUS_SESSION_BUS_ADDRESS=disabled:"
    # Large allocations on transparent huge pages: the software GL clears
    # every buffer's storage as it allocates it, and page by page that costs
    # the start-up load about four times as long. The heap keeps what it
    # grew to: the software GL frees and takes again megabytes every frame,
    # and each time the heap's top went back to the kernel the next frame
    # faulted it in again, a huge page zeroed at a time (a sixth of a
    # whole-program test's processor time). Fixed thresholds, so that blocks
    # below 32 MiB come from the heap rather than from maps of their own.
    "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.trim_threshold=536870912:glibc.malloc.mmap_threshold=33554432")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  string(REPLACE ";" "|" slow "${ARG_SLOW}")
  file(WRITE ${script}
    "foreach(t IN LISTS ${target}_TESTS)\n"
    "  set(labels \"${labels}\")\n")
  if(slow)
    file(APPEND ${script}
      "  if(t MATCHES \"^(${slow})$\")\n"
      "    list(APPEND labels slow)\n"
      "    set_tests_properties(\"\${t}\" PROPERTIES TIMEOUT ${VELMORA_SLOW_TEST_TIMEOUT})\n"
      "  endif()\n")
  endif()
  file(APPEND ${script}
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"\${labels}\" ENVIRONMENT \"${environment}\")\n"
    "endforeach()\n")
  # A renamed test would lose its label without a word: say so.
  foreach(pattern IN LISTS ARG_SLOW)
    file(APPEND ${script}
      "set(found OFF)\n"
      "foreach(t IN LISTS ${target}_TESTS)\n"
      "  if(t MATCHES \"^(${pattern})$\")\n"
      "    set(found ON)\n"
      "  endif()\n"
      "endforeach()\n"
      "if(${target}_TESTS AND NOT found)\n"
      "  message(WARNING \"${target}: the SLOW pattern '${pattern}' names no test\")\n"
      "endif()\n")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})

  set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_BINARIES ${CMAKE_CURRENT_BINARY_DIR}/${target})
  get_property(binaries GLOBAL PROPERTY VELMORA_TEST_BINARIES)
  string(REPLACE ";" "\n" binaries "${binaries}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test-binaries.txt "${binaries}\n")
  string(REPLACE ";" "\n" environment "${environment}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/test-environment.txt "${environment}\n")
endfunction()
