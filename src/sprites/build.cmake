# The runtime's sprites module (src/build.cmake lists the modules in the layer
# order): sprites, backgrounds and tilesets, fonts, text, particles.
zq_runtime_sources()
