/*
 * Lists the shared objects mapped into the process via dl_iterate_phdr, and pins any newly mapped
 * ones by reopening them with RTLD_NODELETE.
 */
#include "platform/shared_objects.h"

#include <dlfcn.h>
#include <link.h>

std::set<std::string> LoadedSharedObjects() {
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program's entry has an empty name, so it is skipped.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}

void PinSharedObjectsLoadedSince(const std::set<std::string>& before) {
    for (const std::string& name : LoadedSharedObjects())
        if (before.count(name) == 0) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
