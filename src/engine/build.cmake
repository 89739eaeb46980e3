# The runtime's engine module (src/build.cmake lists the modules in the layer
# order): what orchestrates every module: start-up and shut-down, game
# preparation, the main loop, room changes, the step's pass order.
zq_runtime_sources()
