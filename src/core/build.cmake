# The runtime's core module (src/build.cmake lists the modules in the layer
# order): the script runtime core, in subfolders by concern (base, os, values,
# registries, settings) that are one layer: the shared pieces every layer
# reads.
zq_runtime_sources()

# The four-lane vectors of the single-precision trigonometry never cross a
# call: everything on them is inlined into the one function built for AVX2,
# so GCC's note on how such vectors pass between functions does not apply.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/base/single_trig.cpp PROPERTIES COMPILE_OPTIONS -Wno-psabi)
