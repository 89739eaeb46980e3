# The libFuzzer targets of the clang fuzz build (ZQ_FUZZ): one program per
# fuzz/fuzz_*.cpp, in build/fuzz/fuzz, where tools/fuzz_run.sh runs them.
file(GLOB ZQ_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(src ${ZQ_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_link_libraries(${name} PRIVATE corvane_runtime corvane_tools)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()

# The targets' starting inputs, written by the data file writer rather than
# kept as binaries: fuzz/corpus holds only inputs that found faults.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/seeds/written
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/seeds
    COMMAND corvane-wad seeds ${CMAKE_BINARY_DIR}/seeds
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/seeds/written
    DEPENDS corvane-wad
    COMMENT "Writing the fuzz seeds")
add_custom_target(fuzz_seeds ALL DEPENDS ${CMAKE_BINARY_DIR}/seeds/written)
