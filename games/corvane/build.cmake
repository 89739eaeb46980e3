# The game: its compiled scripts and events and their binding record, a
# library of its own on the runtime, its data file, and the program corvane.
# The runtime names no game (the test runtime_names_no_game checks its
# archive); the game hands its record over through the runtime's
# registration hook.

# Its code names sprites, sounds, paths, objects and rooms through
# game/game_ids.h, which the data file writer makes from the manifest, as it
# makes game.ios.
file(GLOB ZQ_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/games/corvane/src/game/*.cpp)
set(ZQ_GAME_IDS ${CMAKE_BINARY_DIR}/games/corvane/game/game_ids.h)
add_custom_command(OUTPUT ${ZQ_GAME_IDS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/games/corvane/game
    COMMAND corvane-wad header ${CMAKE_SOURCE_DIR}/games/corvane/assets/game.manifest ${ZQ_GAME_IDS}
    DEPENDS corvane-wad ${CMAKE_SOURCE_DIR}/games/corvane/assets/game.manifest
    COMMENT "Writing games/corvane/game/game_ids.h")
add_library(corvane_game STATIC ${ZQ_GAME_SOURCES} ${ZQ_GAME_IDS})
target_include_directories(corvane_game PUBLIC ${CMAKE_SOURCE_DIR}/games/corvane/src
                           ${CMAKE_BINARY_DIR}/games/corvane)
target_link_libraries(corvane_game PUBLIC corvane_runtime)

# The game's data file, in the folder assets/ beside the executable, written
# from games/corvane/assets/game.manifest and the art and sounds it names.
file(GLOB_RECURSE ZQ_GAME_ASSETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/games/corvane/assets/*)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/assets/game.ios
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets
    COMMAND corvane-wad game ${CMAKE_SOURCE_DIR}/games/corvane/assets/game.manifest
            ${CMAKE_BINARY_DIR}/assets/game.ios
    DEPENDS corvane-wad ${ZQ_GAME_ASSETS}
    COMMENT "Writing assets/game.ios")
add_custom_target(game_data ALL DEPENDS ${CMAKE_BINARY_DIR}/assets/game.ios)

# The same game with its code as bytecode, compiled from the script text
# beside it (games/corvane/bytecode, one file per code entry), for
# corvane-runner: assets/game-bytecode.ios, and beside it the
# debug-information file assets/game-bytecode.zqdebug (each entry's line
# table and text), where the runner looks for it, so that a script error
# names its line.
file(GLOB ZQ_GAME_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/games/corvane/bytecode/*.script)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/assets/game-bytecode.ios
                          ${CMAKE_BINARY_DIR}/assets/game-bytecode.zqdebug
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/assets
    COMMAND corvane-wad game-bytecode ${CMAKE_SOURCE_DIR}/games/corvane/assets/game.manifest
            ${CMAKE_SOURCE_DIR}/games/corvane/bytecode ${CMAKE_BINARY_DIR}/assets/game-bytecode.ios
    DEPENDS corvane-wad ${ZQ_GAME_ASSETS} ${ZQ_GAME_SCRIPTS}
    COMMENT "Writing assets/game-bytecode.ios")
add_custom_target(game_bytecode_data ALL DEPENDS ${CMAKE_BINARY_DIR}/assets/game-bytecode.ios)

# corvane: the runtime with the game (src/main.cpp is the main of both
# programs; corvane-runner is src/build.cmake's).
add_executable(corvane src/main.cpp games/corvane/src/register.cpp)
target_link_libraries(corvane PRIVATE corvane_game)
target_compile_definitions(corvane PRIVATE ZQ_PROGRAM_TITLE="corvane - a 2D action game")

# The game's benchmark (games/corvane/bench): linked with the tests' support
# library, which the fuzz build does not make.
if(NOT ZQ_FUZZ)
    include(${CMAKE_SOURCE_DIR}/games/corvane/bench/build.cmake)
endif()
