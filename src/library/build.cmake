# The runtime's library module (src/build.cmake lists the modules in the layer
# order): the general built-in library.
zq_runtime_sources()
