# The runtime's world module (src/build.cmake lists the modules in the layer
# order): what acts on the room's instances, in subfolders by concern: their
# lives and events, collision, motion, input, the built-ins of game control,
# the step's passes and the run's state.
zq_runtime_sources()
