# Helpers that give every library, test binary, benchmark and fuzz target the same shape.
#
#   drawmere_library(<name> [DIRS <dir>...] [DEPS <target>...])
#       A static library of every *.cpp in the listed folders (default: the current folder),
#       relative to the current source folder. Includes are written from the repository root
#       ("platform/rtl/SysUtils.h"), so the root is every library's one include directory; which
#       libraries a library may use and which of their headers it may include is not the
#       compiler's to say but scripts/check-layers' (its tables USES and PUBLIC). Built in
#       unity batches (cmake/Unity.cmake); with DRAWMERE_FUZZ instrumented for the fuzzer.
#
#   drawmere_tests(<library> [DEPS <target>...] [ENVIRONMENT <NAME=value>...]
#                  [SPLIT <n>] [LONG <suite>...] [SHARES <folder>] [THREADS <file>...])
#       One GoogleTest binary <library>_tests of every *.cpp in tests/, run by CTest as one test
#       <library>, or for a long binary as several run in parallel: each LONG suite alone as
#       <library>.<Suite>, started first, and the other suites dealt into n tests
#       <library>.<i>/<n>, listed from the binary after every link (cmake/DiscoverTestSuites.cmake).
#       A failure shows gtest's output, which names the failing cases. Every test is labelled
#       <library>, so `ctest -R <library>` and `ctest -L <library>` select a library's tests.
#       Tests find their fixtures through DRAWMERE_SOURCE_DIR and run with the pinned font map
#       and the headless backend, plus ENVIRONMENT. SHARES names another library's tests folder
#       (relative to the current one) whose support headers and fixtures (its data/) these tests
#       use: DRAWMERE_TEST_DATA is then that folder's data/. THREADS names the files of tests/ that
#       hold the thread tests scripts/tsan runs: with DRAWMERE_TSAN the binary is built of those
#       alone (the rest of the suite is single-threaded and runs under the other sanitizers).
#
#   drawmere_lsan_options(<var> <suppressions file> [<option>...])
#       Sets <var> to "LSAN_OPTIONS=suppressions=<file>:<option>:..." with the file's path quoted,
#       for a test's ENVIRONMENT.
#
#   drawmere_benchmark(<name> SOURCES <file>... [DEPS <target>...])
#   drawmere_fuzz_target(<name> SOURCES <file>... [DEPS <target>...])
#       The corpus of a fuzz target lives in fuzz/corpus/<name>/.

function(drawmere_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
    if(NOT ARG_DIRS)
        set(ARG_DIRS .)
    endif()
    set(sources)
    foreach(dir ${ARG_DIRS})
        file(GLOB found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
        list(APPEND sources ${found})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    # Batched once the folder's CMakeLists.txt is read, after any change it makes to the sources.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL drawmere_unity [[${name}]])")
    if(DRAWMERE_FUZZ)
        # Coverage for the fuzz targets; the tests link the same library without the fuzzer.
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/res")
        drawmere_embed_resources(${name} DIR "${CMAKE_CURRENT_SOURCE_DIR}/res")
    endif()
endfunction()

set(DRAWMERE_TEST_ENVIRONMENT
    "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/platform/fonts/fonts.conf"
    "PLATFORM_BACKEND=headless"
    "TZ=UTC"
    "LC_ALL=C.UTF-8")
set(DRAWMERE_DISCOVER_SUITES "${CMAKE_CURRENT_LIST_DIR}/DiscoverTestSuites.cmake")

function(drawmere_tests library)
    if(NOT DRAWMERE_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "SPLIT;SHARES" "DEPS;ENVIRONMENT;LONG;THREADS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(NOT sources)
        return()  # the library has no tests yet
    endif()
    foreach(file ${ARG_THREADS})
        if(NOT "${CMAKE_CURRENT_SOURCE_DIR}/tests/${file}" IN_LIST sources)
            message(FATAL_ERROR "drawmere_tests(${library}): THREADS ${file} is no test file of tests/")
        endif()
    endforeach()
    if(DRAWMERE_TSAN AND ARG_THREADS)
        # scripts/tsan runs the binary itself: no suite of it is split out for CTest.
        list(TRANSFORM ARG_THREADS PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/tests/" OUTPUT_VARIABLE sources)
        set(ARG_SPLIT 1)
        set(ARG_LONG)
    endif()
    set(bin ${library}_tests)
    add_executable(${bin} ${sources})
    target_link_libraries(${bin} PRIVATE ${library} ${ARG_DEPS} GTest::gmock GTest::gtest_main)
    if(ARG_SHARES)
        get_filename_component(shared "${ARG_SHARES}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        if(NOT IS_DIRECTORY "${shared}")
            message(FATAL_ERROR "drawmere_tests(${library}): SHARES ${ARG_SHARES} is no folder")
        endif()
    else()
        set(shared "")
    endif()
    drawmere_test_paths(${bin} "${sources}" "${shared}")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL drawmere_unity [[${bin}]] ${DRAWMERE_UNITY_TEST_BATCH})")
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/res")
        drawmere_embed_resources(${bin} DIR "${CMAKE_CURRENT_SOURCE_DIR}/tests/res")
    endif()
    if(DRAWMERE_SANITIZE)
        # The sanitizers' data holds millions of pointers; as a position-independent program the
        # loader relocates every one at each start, half the start-up of a big test binary.
        target_link_options(${bin} PRIVATE -no-pie)
    endif()
    if(NOT DRAWMERE_TSAN)
        # The tests' own files (GoogleTest's macros, fixtures, expected values) are compiled
        # without optimisation, which halves their compile time (at -O2 without sanitizers, it
        # takes a quarter); the work they check runs in the libraries, which keep their level. The
        # sanitizers check these files at any level. The ThreadSanitizer tree's files keep theirs:
        # their own code starts the threads and takes part in the races it looks for.
        target_compile_options(${bin} PRIVATE -O0)
    endif()
    set(environment ${DRAWMERE_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
    if(NOT ARG_SPLIT)
        set(ARG_SPLIT 1)
    endif()
    if(NOT ARG_SPLIT MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "drawmere_tests(${library}): SPLIT takes a number, not ${ARG_SPLIT}")
    endif()
    if(ARG_SPLIT EQUAL 1 AND NOT ARG_LONG)
        add_test(NAME ${library} COMMAND ${bin} --gtest_color=no
                 WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        set_tests_properties(${library} PROPERTIES LABELS ${library} ENVIRONMENT "${environment}")
    else()
        drawmere_test_suites(${library} ${bin} "${environment}" ${ARG_SPLIT} "${ARG_LONG}")
    endif()
endfunction()

# The sanitizers read their options as name=value pairs split at blanks and colons; a value may
# be written inside '...' or "..." (no escapes), which is the only way a path holding either can
# pass. The path goes in whichever quotes it does not hold; one holding both cannot be given.
function(drawmere_lsan_options var file)
    if(NOT file MATCHES "'")
        set(quoted "'${file}'")
    elseif(NOT file MATCHES "\"")
        set(quoted "\"${file}\"")
    else()
        message(FATAL_ERROR "The leak checker cannot be given a path holding both kinds of quotes: ${file}")
    endif()
    set(options "suppressions=${quoted}")
    foreach(option IN LISTS ARGN)
        string(APPEND options ":${option}")
    endforeach()
    set(${var} "LSAN_OPTIONS=${options}" PARENT_SCOPE)
endfunction()

# DRAWMERE_SOURCE_DIR and DRAWMERE_TEST_DATA, the source tree and the test binary's tests/data,
# are defined only for the test files that use them (themselves or through a header of tests/,
# or of the shared tests folder, whose data/ is then DRAWMERE_TEST_DATA):
# every other file then compiles the same in every clone of the tree, and the compiler cache
# serves it to all of them (cmake/CompilerCache.cmake). The files that use them are batched
# with one another, apart from the other files (cmake/Unity.cmake). The files are read when
# CMake configures: a file that starts to use them ("use of undeclared identifier
# DRAWMERE_TEST_DATA") needs `cmake --preset dev` once.
function(drawmere_test_paths bin sources shared)
    set(pattern "DRAWMERE_SOURCE_DIR|DRAWMERE_TEST_DATA")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h")
    set(data "${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    if(shared)
        file(GLOB shared_headers CONFIGURE_DEPENDS "${shared}/*.h")
        list(APPEND headers ${shared_headers})
        set(data "${shared}/data")
    endif()
    set(users)
    set(grew TRUE)
    while(grew)
        set(grew FALSE)
        foreach(header ${headers})
            if(NOT header IN_LIST users)
                file(READ "${header}" text)
                if(text MATCHES "${pattern}")
                    list(APPEND users "${header}")
                    get_filename_component(header_name "${header}" NAME)
                    string(REPLACE "." "\\." header_name "${header_name}")
                    string(APPEND pattern "|#include \"([^\"]*/)?${header_name}\"")
                    set(grew TRUE)
                endif()
            endif()
        endforeach()
    endwhile()
    foreach(src ${sources})
        file(READ "${src}" text)
        if(text MATCHES "${pattern}")
            set_property(SOURCE "${src}" APPEND PROPERTY COMPILE_DEFINITIONS
                DRAWMERE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                DRAWMERE_TEST_DATA="${data}")
        endif()
    endforeach()
endfunction()

# The tests of a split binary: its suites are listed after every link (a change of the listing
# script relinks too) into a file CTest includes when it starts.
function(drawmere_test_suites library bin environment groups long)
    string(REPLACE ";" "|" environment "${environment}")
    string(REPLACE ";" "|" long "${long}")
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${bin}_suites.cmake")
    set_property(TARGET ${bin} APPEND PROPERTY LINK_DEPENDS "${DRAWMERE_DISCOVER_SUITES}")
    add_custom_command(TARGET ${bin} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                -D "TEST_LIBRARY=${library}"
                -D "TEST_EXECUTABLE=$<TARGET_FILE:${bin}>"
                -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
                -D "TEST_ENVIRONMENT=${environment}"
                -D "TEST_LONG=${long}"
                -D "TEST_GROUPS=${groups}"
                -D "CTEST_FILE=${ctest_file}"
                -P "${DRAWMERE_DISCOVER_SUITES}"
        VERBATIM)
    # Until the binary is built there is nothing to list: CTest then reports it as not built.
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${bin}_include.cmake")
    file(WRITE "${include_file}"
        "if(EXISTS [==[${ctest_file}]==])\n"
        "    include([==[${ctest_file}]==])\n"
        "else()\n"
        "    add_test([==[${library}_NOT_BUILT]==] [==[${library}_NOT_BUILT]==])\n"
        "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

function(drawmere_benchmark name)
    if(NOT DRAWMERE_BENCHMARKS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()

function(drawmere_fuzz_target name)
    if(NOT DRAWMERE_FUZZ)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY DRAWMERE_FUZZ_TARGETS ${name})
endfunction()
