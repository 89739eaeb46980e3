# The runtime's skeleton module (src/build.cmake lists the modules in the
# layer order): skeletal animation.
zq_runtime_sources()
