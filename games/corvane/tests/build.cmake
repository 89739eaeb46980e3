# The game's tests (the program test_game): its scripts and events, golden
# frames and the whole game played back, on the data file the build writes.
# They link the game and run corvane; the ThreadSanitizer build leaves them out.
if(NOT ZQ_TSAN)
    zq_add_test_program(game ${CMAKE_SOURCE_DIR}/games/corvane/tests)
    target_link_libraries(test_game PRIVATE corvane_game)
    # The golden-frame comparison is the sprites tests' (tests/sprites/golden_frame.h).
    target_include_directories(test_game PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(test_game PRIVATE CORVANE_BINARY="$<TARGET_FILE:corvane>")
    add_dependencies(test_game corvane game_data game_bytecode_data)
    # The tests that run the game's bytecode (the runner, the debugger in it,
    # the whole game played back) once more with the machine's fusion off
    # (tests/build.cmake's unfused runs).
    add_test(NAME test_game_unfused
        COMMAND test_game --gtest_filter=WholeGame.TheBytecodeGamePlaysTheSameRecordingAlike:CorvaneProgram.TheRunnerRunsTheGamesBytecodeHeadless:DebuggerInTheGame.*
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(test_game_unfused PROPERTIES ENVIRONMENT "${ZQ_TEST_ENVIRONMENT};ZQ_VM_UNFUSED=1")
endif()
