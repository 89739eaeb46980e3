# The runtime's mixer module (src/build.cmake lists the modules in the layer
# order): the software mixer: the OpenAL-style contexts, sources and buffers
# the platform's audio devices play.
zq_runtime_sources()
