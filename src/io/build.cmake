# The runtime's io module (src/build.cmake lists the modules in the layer
# order): file built-ins, networking, extensions, the debugger link.
zq_runtime_sources()
