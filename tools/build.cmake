# The tools: the game data file writer (a library the tests, fuzz targets and
# benchmarks share, and its command-line program corvane-wad), and the
# programs run by hand whose output is committed.
file(GLOB ZQ_TOOL_LIB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/lib/*.cpp)
add_library(corvane_tools STATIC ${ZQ_TOOL_LIB_SOURCES})
target_include_directories(corvane_tools PUBLIC ${CMAKE_SOURCE_DIR}/tools/lib)
target_link_libraries(corvane_tools PUBLIC corvane_runtime)
add_executable(corvane-wad tools/wadtool/main.cpp)
target_link_libraries(corvane-wad PRIVATE corvane_tools)

# Makes the game's art and sounds (run by hand into games/corvane/assets;
# its output is committed and may be edited).
add_executable(corvane-art EXCLUDE_FROM_ALL tools/artgen/main.cpp)
target_link_libraries(corvane-art PRIVATE corvane_tools)

# Renders the built-in fonts into src/sprites/font_builtin_data.cpp (run by
# hand; its output is committed).
add_executable(corvane-fontgen EXCLUDE_FROM_ALL tools/fontgen/main.cpp)
target_link_libraries(corvane-fontgen PRIVATE corvane_runtime)

# Draws the particle shapes into tools/romdisk/pictures (run by hand; its
# output is committed).
add_executable(corvane-particle-shapes EXCLUDE_FROM_ALL tools/particle_shapes/main.cpp)
target_link_libraries(corvane-particle-shapes PRIVATE corvane_runtime)

# Builds the built-in resource disk from tools/romdisk/pictures into
# src/render/rom_disk_data.cpp (run by hand; its output is committed).
add_executable(corvane-romdisk EXCLUDE_FROM_ALL tools/romdisk/main.cpp)
target_link_libraries(corvane-romdisk PRIVATE corvane_runtime)
