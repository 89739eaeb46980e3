# The runtime's physics module (src/build.cmake lists the modules in the layer
# order): the physics world on Box2D: bodies, fixtures, our own 32 collision
# categories, contact events.
zq_runtime_sources()
