# The benchmarks: one Google Benchmark program per bench/bench_*.cpp, in
# build/<mode>/bench. A peer a benchmark is compared against is linked into
# that benchmark alone, never into the runtime.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    file(GLOB ZQ_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/bench_*.cpp)
    foreach(src ${ZQ_BENCH_SOURCES})
        get_filename_component(name ${src} NAME_WE)
        add_executable(${name} ${src})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
        target_link_libraries(${name} PRIVATE corvane_runtime benchmark::benchmark benchmark::benchmark_main)
        # The fake device layer (header only) is the tests'.
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
        target_link_libraries(${name} PRIVATE corvane_tools)
    endforeach()
    if(TARGET bench_extensions)
        add_dependencies(bench_extensions corvane_ext_test)
    endif()
    # The buffer benchmark's peer for digests and Base64 is OpenSSL's libcrypto,
    # linked to that program alone, never to the runtime.
    if(TARGET bench_buffer)
        find_package(OpenSSL REQUIRED COMPONENTS Crypto)
        target_link_libraries(bench_buffer PRIVATE OpenSSL::Crypto)
    endif()
    # The HTTP benchmark fetches from the tests' loopback server.
    if(TARGET bench_http)
        target_sources(bench_http PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/http_test_server.cpp)
    endif()
    # Lua 5.4's generational collector is the collector benchmark's peer:
    # linked into that benchmark only, never into the runtime.
    pkg_check_modules(LUA54 QUIET IMPORTED_TARGET lua5.4)
    if(TARGET bench_collector AND LUA54_FOUND)
        target_link_libraries(bench_collector PRIVATE PkgConfig::LUA54)
        target_compile_definitions(bench_collector PRIVATE ZQ_BENCH_LUA=1)
    endif()
    # Cal3D 0.11 is the skeleton benchmark's peer for the pose update: linked
    # into that benchmark only, never into the runtime.
    pkg_check_modules(CAL3D QUIET IMPORTED_TARGET cal3d)
    if(TARGET bench_skeleton AND CAL3D_FOUND)
        target_link_libraries(bench_skeleton PRIVATE PkgConfig::CAL3D)
        target_compile_definitions(bench_skeleton PRIVATE ZQ_BENCH_CAL3D=1)
        # Debian's libcal3d exports no type information for its classes,
        # which the sanitizer build's vptr check would need.
        target_compile_options(bench_skeleton PRIVATE -fno-sanitize=vptr)
    endif()
    # RapidJSON 1.1 (header only) is the JSON benchmark's peer and ceiling:
    # included by that benchmark alone, never by the runtime.
    find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h)
    if(TARGET bench_json AND RAPIDJSON_INCLUDE_DIR)
        target_include_directories(bench_json SYSTEM PRIVATE ${RAPIDJSON_INCLUDE_DIR})
        target_compile_definitions(bench_json PRIVATE ZQ_BENCH_RAPIDJSON=1)
    endif()
    # The object model benchmark's peers: double-conversion for number text and
    # duktape for property reads, linked into that benchmark only, never into
    # the runtime.
    find_package(double-conversion QUIET)
    pkg_check_modules(DUKTAPE QUIET IMPORTED_TARGET duktape)
    if(TARGET bench_object_model)
        if(TARGET double-conversion::double-conversion AND DUKTAPE_FOUND)
            target_link_libraries(bench_object_model PRIVATE double-conversion::double-conversion PkgConfig::DUKTAPE)
        else()
            set_target_properties(bench_object_model PROPERTIES EXCLUDE_FROM_ALL TRUE)
            message(STATUS "bench_object_model needs libdouble-conversion-dev and duktape-dev")
        endif()
    endif()
    # The benchmarks that draw (the renderer's, the sprites' and the message
    # window's) do so on the tests' headless context.
    foreach(gl_bench bench_render bench_sprite_draw bench_tilemap_draw bench_vertex_buffer bench_model_3d
                     bench_message_window)
        if(TARGET ${gl_bench})
            target_sources(${gl_bench} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/headless_gl.cpp)
            target_include_directories(${gl_bench} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
            target_link_libraries(${gl_bench} PRIVATE PkgConfig::EGL)
        endif()
    endforeach()
endif()
