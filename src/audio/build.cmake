# The runtime's audio module (src/build.cmake lists the modules in the layer
# order): the sound system: sounds, voices, emitters, streams, sync groups,
# recording.
zq_runtime_sources()

# freealut parses WAV, AU and raw sound images into buffers of the runtime's
# own mixer. It comes from its static archive so that its al*/alc* calls bind
# to the mixer when the program is linked, and the system OpenAL library the
# shared freealut depends on is never loaded. The archive and the runtime
# refer to each other, so CMake repeats them on the link line.
find_library(ZQ_ALUT_STATIC NAMES libalut.a REQUIRED)
add_library(zq_alut STATIC IMPORTED)
set_target_properties(zq_alut PROPERTIES
    IMPORTED_LOCATION ${ZQ_ALUT_STATIC}
    INTERFACE_LINK_LIBRARIES "corvane_runtime;m")
target_link_libraries(corvane_runtime PUBLIC zq_alut)
