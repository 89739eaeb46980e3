# The runtime: one static library (corvane_runtime), one folder per module,
# and corvane-runner, the runtime alone as a program. The modules' includes
# and symbol references point down the layers of tools/layers.txt (the tests
# layers and link_layers check them); one archive keeps them together so that
# every program links the runtime by one name and the duplicate check below
# sees every definition at once.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
# Compressed streams, buffers and images (core, render, sprites).
find_package(ZLIB REQUIRED)
# Unicode character classes and case mapping (core, world/input, io, vm).
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
# Zip expansion (core/os).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Window, input, dialogs and the audio devices (platform).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The image decoders and the PNG writer of the renderer.
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
find_package(GIF REQUIRED)
# Ogg Vorbis through the integer decoder (audio).
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)
# The renderer, and the platform shell's view and splash, draw through
# desktop OpenGL (a compatibility-profile context).
pkg_check_modules(GL REQUIRED IMPORTED_TARGET gl)
# Fonts added at run time are opened and rendered through FreeType (sprites).
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# JSON values live in json-c's object tree; the text reader and writer are
# our own (data, vm).
pkg_check_modules(JSONC REQUIRED IMPORTED_TARGET json-c)
# HTTP requests (io).
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# MP3 decoding for the legacy music player (audio).
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# Rigid bodies; the 32 collision categories and the particles are our own
# (physics).
pkg_check_modules(BOX2D REQUIRED IMPORTED_TARGET box2d)
# The file panels ask the desktop portal over the session bus (platform).
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)

# (And ${CMAKE_DL_LIBS}, with which io opens the native extensions.)
add_library(corvane_runtime STATIC)
target_include_directories(corvane_runtime PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(corvane_runtime PUBLIC Threads::Threads ZLIB::ZLIB PkgConfig::UTF8PROC PkgConfig::LIBZIP PkgConfig::SDL2
                      PkgConfig::LIBPNG PkgConfig::LIBJPEG GIF::GIF PkgConfig::TREMOR PkgConfig::GL PkgConfig::FREETYPE PkgConfig::JSONC PkgConfig::CURL PkgConfig::MPG123 PkgConfig::BOX2D PkgConfig::DBUS ${CMAKE_DL_LIBS})

# A module's build file (src/<module>/build.cmake) calls this: every source
# below the module's folder, however deep, belongs to the runtime, and a new
# file is picked up at the next build without an edit here.
function(zq_runtime_sources)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
    set(ZQ_RUNTIME_SOURCES ${ZQ_RUNTIME_SOURCES} ${sources} PARENT_SCOPE)
endfunction()

macro(zq_runtime_module name)
    list(APPEND ZQ_RUNTIME_MODULES ${name})
    include(${CMAKE_SOURCE_DIR}/src/${name}/build.cmake)
endmacro()

# The modules, lowest layer first, as tools/layers.txt orders them (the
# concerns of core, of model and of world each at their own height, their
# folder at its lowest).
zq_runtime_module(core)
zq_runtime_module(mixer)
zq_runtime_module(data)
zq_runtime_module(model)
zq_runtime_module(room)
zq_runtime_module(world)
zq_runtime_module(render)
zq_runtime_module(sprites)
zq_runtime_module(audio)
zq_runtime_module(physics)
zq_runtime_module(skeleton)
zq_runtime_module(frame)
zq_runtime_module(library)
zq_runtime_module(vm)
zq_runtime_module(io)
zq_runtime_module(engine)
zq_runtime_module(platform)

# The list above is the layer order, and every folder of src/ is in it: a
# folder left out would leave its sources out of the runtime.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/layers.txt zq_layer_lines REGEX "^[^#]")
set(zq_layer_modules)
foreach(line ${zq_layer_lines})
    string(REGEX MATCHALL "[^ \t]+" units "${line}")
    foreach(unit ${units})
        string(REGEX REPLACE "/.*" "" module ${unit})
        if(NOT module IN_LIST zq_layer_modules)
            list(APPEND zq_layer_modules ${module})
        endif()
    endforeach()
endforeach()
if(NOT zq_layer_modules STREQUAL ZQ_RUNTIME_MODULES)
    string(REPLACE ";" " " listed "${ZQ_RUNTIME_MODULES}")
    string(REPLACE ";" " " layered "${zq_layer_modules}")
    message(FATAL_ERROR "src/build.cmake lists the modules as\n  ${listed}\nbut tools/layers.txt orders them\n  ${layered}")
endif()
file(GLOB zq_src_entries LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/src/*)
foreach(entry ${zq_src_entries})
    get_filename_component(module ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT module IN_LIST ZQ_RUNTIME_MODULES)
        message(FATAL_ERROR "src/${module} is not a module of src/build.cmake (nor a layer of tools/layers.txt)")
    endif()
endforeach()

# In path order, whatever the order of the list above, so that the archive's
# members (and with them the order the linker meets static initialisers in)
# do not depend on it.
list(SORT ZQ_RUNTIME_SOURCES)
target_sources(corvane_runtime PRIVATE ${ZQ_RUNTIME_SOURCES})

# No function is defined twice in the runtime: a program links only the
# archive members it needs, so the linker alone would let one definition
# silently shadow another (tools/check_duplicates.sh).
add_custom_command(TARGET corvane_runtime POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/tools/check_duplicates.sh $<TARGET_FILE:corvane_runtime>
    VERBATIM)

# The runtime alone, for data files without code entries: it does not yet
# hand a whole game's bytecode to the bytecode machine (src/vm), so it
# refuses a data file with code. corvane, the runtime with the game, is
# games/corvane/build.cmake's.
add_executable(corvane-runner src/main.cpp)
target_link_libraries(corvane-runner PRIVATE corvane_runtime)
target_compile_definitions(corvane-runner PRIVATE
    ZQ_PROGRAM_TITLE="corvane-runner - runs a game data file without compiled code")
