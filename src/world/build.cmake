# The runtime's world module (src/build.cmake lists the modules in the layer
# order): the world, in subfolders by concern. Its data file, assets, objects
# and instances sit below room in the layers; its lifecycle, collision,
# motion, input, built-ins, step and run sit above it.
zq_runtime_sources()
