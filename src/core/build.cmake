# The runtime's core module (src/build.cmake lists the modules in the layer
# order): the script runtime core, in subfolders by concern (base, os, values,
# registries, settings) that are one layer: the shared pieces every layer
# reads.
zq_runtime_sources()
