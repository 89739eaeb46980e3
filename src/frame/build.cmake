# The runtime's frame module (src/build.cmake lists the modules in the layer
# order): the frame pass: drawing the running room once per step, its views
# and the GUI view.
zq_runtime_sources()
