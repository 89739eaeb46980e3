# The runtime's data module (src/build.cmake lists the modules in the layer
# order): data structures and their text forms, JSON, secure map files, CSV
# loading.
zq_runtime_sources()
