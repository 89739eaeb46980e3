# The tests: the checks on the tree (layers, links, paths, format,
# duplicates, the runtime naming no game) and one GoogleTest program per
# folder under tests/, sharing the helpers in tests/support (headless OpenGL
# context and the like). The game's test program is
# games/corvane/tests/build.cmake's.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
# The tests on a virtual X display wait on the X server itself
# (tests/support/xvfb_rerun.cpp).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

file(GLOB ZQ_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(corvane_test_support STATIC ${ZQ_TEST_SUPPORT_SOURCES})
target_include_directories(corvane_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(corvane_test_support PUBLIC corvane_runtime GTest::gtest PkgConfig::EGL PkgConfig::GL PkgConfig::X11)

# Tests never touch a real display, sound card or the user's save area.
set(ZQ_TEST_ENVIRONMENT
    "EGL_PLATFORM=surfaceless"
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    # Mesa's software rasteriser draws on the calling thread: its worker
    # threads, still running when the process exits, race LeakSanitizer's
    # stop-the-world and crash its tracer. The pictures are the same.
    "LP_NUM_THREADS=0"
    "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home"
    "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config-home"
    # intercept_tls_get_addr=0: the sanitizer's own record of dynamic TLS blocks
    # goes stale when the loader moves its thread vectors (the GL driver's
    # libraries use dynamic TLS), and the leak check's tracer then reads a
    # garbage block and crashes at exit; without it those blocks are plain heap
    # blocks, reached from the thread's own records.
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

set(ZQ_SHUFFLE_SEED 2101 CACHE STRING "Seed of the shuffled whole-program test runs (1 to 99999)")

# Includes point down the layers of tools/layers.txt.
add_test(NAME layers COMMAND ${CMAKE_SOURCE_DIR}/tools/check_layers.sh)
# And so do the runtime's symbol references, as the linker sees them.
add_test(NAME link_layers
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check_link_layers.sh $<TARGET_OBJECTS:corvane_runtime>
    COMMAND_EXPAND_LISTS)
# Every path README.md or a comment names exists (tools/check_paths.sh).
add_test(NAME paths COMMAND ${CMAKE_SOURCE_DIR}/tools/check_paths.sh)
# Every built-in is registered from its own row, none by a routine named in a
# string (tools/check_builtin_rows.sh).
add_test(NAME builtin_rows COMMAND ${CMAKE_SOURCE_DIR}/tools/check_builtin_rows.sh)
# Every built-in handler is spelled BUILTIN(name) (tools/check_builtin_signatures.sh).
add_test(NAME builtin_signatures COMMAND ${CMAKE_SOURCE_DIR}/tools/check_builtin_signatures.sh)

# Every source and header matches .clang-format (tools/check_format.sh).
if(ZQ_FORMAT_CHECK)
    add_test(NAME format COMMAND ${CMAKE_SOURCE_DIR}/tools/check_format.sh)
endif()

# A function defined twice fails the build: the probe library holds a fake
# module's stand-in and a real definition of it, and the runtime's check
# (src/build.cmake) must refuse it.
add_library(stand_in_probe STATIC EXCLUDE_FROM_ALL
    tools/probes/probe_stand_ins.cpp tools/probes/duplicate_stand_in.cpp)
target_include_directories(stand_in_probe PRIVATE ${CMAKE_SOURCE_DIR}/src)
add_custom_command(TARGET stand_in_probe POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check_duplicates.sh $<TARGET_FILE:stand_in_probe>
    VERBATIM)
add_test(NAME stand_in_defined_twice
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target stand_in_probe)
set_tests_properties(stand_in_defined_twice PROPERTIES
    PASS_REGULAR_EXPRESSION "defined twice:[^\n]*\n  ProbeModule_Tick\\(\\)")

# The runtime's archive defines and references no symbol the game defines.
add_test(NAME runtime_names_no_game
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check_no_game.sh $<TARGET_FILE:corvane_runtime> $<TARGET_FILE:corvane_game>)

# One GoogleTest program per folder, test_<folder> in build/<mode>/tests: the
# runtime's (tests/<module>) link the runtime alone and run corvane-runner;
# the game's (games/corvane/tests, the program test_game) link the game and
# run corvane.
function(zq_add_test_program module dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(test_${module} ${sources})
    # A module's tests may sit in subfolders; its shared fixtures stay at the top.
    target_include_directories(test_${module} PRIVATE ${dir})
    set_target_properties(test_${module} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(test_${module} PRIVATE corvane_test_support GTest::gtest_main GTest::gmock)
    target_link_libraries(test_${module} PRIVATE corvane_tools)
    target_compile_definitions(test_${module} PRIVATE CORVANE_WAD_BINARY="$<TARGET_FILE:corvane-wad>")
    add_dependencies(test_${module} corvane-wad)
    target_compile_definitions(test_${module} PRIVATE CORVANE_RUNNER_BINARY="$<TARGET_FILE:corvane-runner>"
        ZQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # The listener that resets module state before each test (tests/support).
    target_link_options(test_${module} PRIVATE "LINKER:--undefined=corvane_module_state_listener")
    add_dependencies(test_${module} corvane-runner)
    # Each discovered test runs under `cmake -E env` with the test
    # environment: a list handed to gtest_discover_tests as the ENVIRONMENT
    # property reaches the tests as its first entry only, which would leave
    # the real display, sound card and save area in reach.
    set_target_properties(test_${module} PROPERTIES
        CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${ZQ_TEST_ENVIRONMENT}")
    # The listing runs when ctest starts; a sanitized program on a loaded
    # machine can take far longer than the default five seconds to list its
    # tests, and a timed-out listing fails the whole run.
    gtest_discover_tests(test_${module}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 600
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    # Once more, every test in one process in a shuffled order, so that state
    # one test leaves behind shows in another. The seed is fixed and printed
    # by the program; ZQ_SHUFFLE_SEED picks another.
    add_test(NAME test_${module}_shuffled
        COMMAND test_${module} --gtest_shuffle --gtest_random_seed=${ZQ_SHUFFLE_SEED}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(test_${module}_shuffled PROPERTIES ENVIRONMENT "${ZQ_TEST_ENVIRONMENT}")
endfunction()

# Every folder of tests/ but support, whether or not a module of src/ has its
# name (tests/skeleton_sprites holds the skeleton's sprite tests); the
# ThreadSanitizer build takes the vm's alone.
file(GLOB ZQ_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${ZQ_TEST_DIRS})
    get_filename_component(module ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR module STREQUAL "support")
        continue()
    endif()
    if(ZQ_TSAN AND NOT module STREQUAL "vm")
        continue()
    endif()
    zq_add_test_program(${module} ${dir})
endforeach()

# The machine's general path: the vm's tests once more, and the world's that
# run bytecode, with pre-decoding's fusion off (ZQ_VM_UNFUSED, src/vm/machine.h),
# so that every instruction runs through its handler with the results the
# fused steps give. The game's: games/corvane/tests/build.cmake.
if(TARGET test_vm)
    add_test(NAME test_vm_unfused COMMAND test_vm WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(test_vm_unfused PROPERTIES ENVIRONMENT "${ZQ_TEST_ENVIRONMENT};ZQ_VM_UNFUSED=1")
endif()
if(TARGET test_world)
    add_test(NAME test_world_unfused COMMAND test_world --gtest_filter=CompiledGame.*
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(test_world_unfused PROPERTIES ENVIRONMENT "${ZQ_TEST_ENVIRONMENT};ZQ_VM_UNFUSED=1")
endif()

# The native library the extension tests and benchmark call, made by this
# build and put beside the test programs, where a library named without a
# folder is looked for.
add_library(corvane_ext_test SHARED tests/io/native_library/ext_test_library.c)
set_target_properties(corvane_ext_test PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
if(TARGET test_io)
    add_dependencies(test_io corvane_ext_test)
endif()
# The Steam start-up's tests load it as a library that is no Steamworks.
if(TARGET test_platform)
    add_dependencies(test_platform corvane_ext_test)
endif()
# The library's sprite drawing built-ins draw the sprites tests' vector
# sprites (tests/sprites/vector_fixture.h).
if(TARGET test_library)
    target_include_directories(test_library PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
