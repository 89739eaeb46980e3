# The runtime's room module (src/build.cmake lists the modules in the layer
# order): rooms, layers, cameras, tilemaps, the room's built-in variables.
zq_runtime_sources()
