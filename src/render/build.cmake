# The runtime's render module (src/build.cmake lists the modules in the layer
# order): the OpenGL renderer.
zq_runtime_sources()
