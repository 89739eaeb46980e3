# The runtime's platform module (src/build.cmake lists the modules in the
# layer order): window, input, dialogs and platform services (SDL2).
zq_runtime_sources()
