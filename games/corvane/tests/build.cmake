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
endif()
