# The runtime's vm module (src/build.cmake lists the modules in the layer
# order): the bytecode interpreter and the script object runtime.
zq_runtime_sources()
