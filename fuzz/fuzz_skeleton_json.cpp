// Arbitrary bytes as text for the skeletal runtime's own JSON reader: read by
// its closing zero (an exact copy, so nothing past it is readable), the tree
// walked whole with lookups by name, then freed. A failed parse must leave a
// position inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "skeleton/runtime/json.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Counts every node and reads every string; the depth stays within the cap.
int Walk(Json* node, int depth) {
    Check(depth <= kJsonMaxDepth + 1);
    int count = 0;
    for (; node != nullptr; node = node->next) {
        ++count;
        if (node->valueString != nullptr) count += static_cast<int>(std::strlen(node->valueString)) & 1;
        // An object finds its first member by that member's own name.
        if (node->type == Json_Object && node->child != nullptr && node->child->name != nullptr)
            Check(Json_getItem(node, node->child->name) != nullptr);
        if (node->child != nullptr) count += Walk(node->child, depth + 1);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    Json* root = Json_create(text.get());
    if (root == nullptr) {
        const char* error = Json_getError();
        if (error != nullptr) Check(error >= text.get() && error <= text.get() + size);
        return 0;
    }
    Check(Json_getError() == nullptr);
    Walk(root, 0);
    Json_getString(root, "skeleton", nullptr);
    Json_getFloat(root, "width", 0);
    Json_getInt(root, "bones", 0);
    Json_dispose(root);
    return 0;
}
