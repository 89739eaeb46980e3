# The game's own benchmark: its step time from its bytecode (game-bytecode.ios)
# against its compiled code (game.ios), both played in one process from one
# recording. It links the game, which the runtime's benchmarks in bench/
# never do, and is put beside them in build/<mode>/bench, where `make bench`
# runs every bench_* program. It draws on the tests' headless GL context
# (tests/support), so the fuzz build, which has no test support, leaves it out.
add_executable(bench_game_bytecode ${CMAKE_SOURCE_DIR}/games/corvane/bench/bench_game_bytecode.cpp)
set_target_properties(bench_game_bytecode PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_include_directories(bench_game_bytecode PRIVATE ${CMAKE_SOURCE_DIR}/games/corvane/tests)
target_link_libraries(bench_game_bytecode PRIVATE corvane_game corvane_test_support)
target_compile_definitions(bench_game_bytecode PRIVATE ZQ_GAME_ASSETS_DIR="${CMAKE_BINARY_DIR}/assets")
add_dependencies(bench_game_bytecode game_data game_bytecode_data)
