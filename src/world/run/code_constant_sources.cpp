// The game's own named constants, from the options chunk. (The resource
// tables a script name resolves to first are reached through
// core/registries/resource_name_hooks.h.)
#include "core/registries/code_constants.h"
#include "model/datafile/options.h"

bool Code_Constant_Prepare() {
    for (int32_t i = 0; i < option_const_numb; ++i)
        if (!Code_Constant_Add(option_const_name[i],
                               option_const_val != nullptr ? option_const_val[i] : nullptr))
            return false;
    return true;
}
