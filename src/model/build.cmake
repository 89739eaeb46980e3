# The runtime's model module (src/build.cmake lists the modules in the layer
# order): what the room holds, in subfolders by concern: the data file, the
# sprite record, object types and instances.
zq_runtime_sources()
