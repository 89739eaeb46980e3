// The skeleton file reader. What must stay true:
// - Every record is put into the skeleton data (or the skin, animation or
//   timeline that owns it) as soon as it is made, so a failure anywhere
//   disposes the data and frees everything with it.
// - Everything a file names is checked here, at load, so that posing and
//   drawing can trust indices: weighted vertex groups stay inside their array,
//   every attachment passes spAttachment_check before its texture coordinates
//   are computed, deform timelines key only vertex attachments on real slots,
//   and draw-order offsets must form an order of the slots.
// - Numbers are read by the runtime's JSON reader, which never depends on
//   the process locale.
#include "skeleton/runtime/skeleton_json.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/base/support_output.h"
#include "skeleton/runtime/animation.h"
#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/json.h"

// A linked mesh waiting for its parent. It is resolved only after all skins are read, so the
// parent may sit in a later skin. `parent` and `skin` come from GetString, and `slotIndex` is
// where the mesh was read; the parent is looked up at that same slot.
struct spSkeletonJsonLinkedMesh {
    const char* parent;
    const char* skin;
    int slotIndex;
    spMeshAttachment* mesh;
};

namespace {

// The error buffer below is one longer, for the terminating zero.
constexpr size_t kMaxErrorLength = 255;

// --- Small helpers over the JSON tree ---

// A string member, or the default when absent or not a string.
const char* GetString(Json* map, const char* name, const char* defaultValue) {
    // A member that exists but holds a number, array or object also yields the default.
    Json* item = Json_getItem(map, name);
    return item != nullptr && item->type == Json_String ? item->valueString : defaultValue;
}

int ChildCount(Json* node) {
    // A missing node or a non-positive size gives 0, so sizes taken from it are never negative.
    return node != nullptr && node->size > 0 ? node->size : 0;
}

template <typename T>
void Append(T*** list, int* count, int* capacity, T* item) {
    if (*count == *capacity) {
        const int grown = *capacity > 0 ? *capacity * 2 : 4;
        T** bigger = SP_MALLOC(T*, grown);
        if (*count > 0) std::memcpy(bigger, *list, sizeof(T*) * *count);
        SP_FREE(*list);
        *list = bigger;
        *capacity = grown;
    }
    (*list)[(*count)++] = item;
}

int HexPair(const char* text) {
    // Reads exactly two characters as hex, either case, giving 0 to 255, or -1 on any other
    // character. Example: "7f" gives 7*16+15 = 127, "zz" gives -1. The caller must ensure two
    // characters are there.
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The position of the first record named `name` in a constraint list; -1
// when none is.
template <typename T>
int IndexByName(T* const* list, int count, const char* name) {
    // A null name fails the loop test at once, so it yields -1 without calling strcmp.
    for (int i = 0; i < count && name != nullptr; ++i)
        if (std::strcmp(list[i]->name, name) == 0) return i;
    return -1;
}

spBoneData* FindBone(const spSkeletonData* data, const char* name) {
    // Returns null for a null name without searching, so a missing "bone" or "target" key reads as
    // "not found".
    return name != nullptr ? spSkeletonData_findBone(data, name) : nullptr;
}

// --- One read ---

struct AnimationBuild;

// One Reader serves one read. It fills `m_data` and writes errors and linked meshes into `m_json`,
// whose scale and attachment loader it reads. m_skinsCapacity is the skins array's capacity for
// Append, since the data keeps only a count.
class Reader {
public:
    Reader(spSkeletonJson* json, spSkeletonData* data) : m_json(json), m_data(data) {}

    // Sets the reader's error from the two parts (the whole cut to 255
    // characters) and prints it; always false, for `return Fail(...)`.
    bool Fail(const char* first, const char* second) {
        char message[kMaxErrorLength + 1];
        std::snprintf(message, sizeof message, "%s%s", first != nullptr ? first : "",
                      second != nullptr ? second : "");
        // The old message is freed first, so after several failures only the last is kept. Fail
        // never touches m_data, which is why a Reader with null data can report a file error.
        SP_FREE(m_json->error);
        m_json->error = _spCopyString(message);
        ReportSkeletonError(message);
        return false;
    }

    bool ReadAll(Json* root);

private:
    bool ReadBones(Json* root);
    bool ReadSlots(Json* root);
    bool ReadIk(Json* root);
    bool ReadTransform(Json* root);
    bool ReadPath(Json* root);
    bool ReadSkins(Json* root);
    bool ReadAttachment(spSkin* skin, int slotIndex, Json* map);
    bool ReadVertices(Json* map, spVertexAttachment* attachment, int64_t worldLength);
    bool CheckAttachment(const spAttachment* attachment);
    bool ResolveLinkedMeshes();
    void ReadEvents(Json* root);
    bool ReadAnimation(Json* root);
    bool ReadSlotTimelines(Json* slots, AnimationBuild* build);
    bool ReadBoneTimelines(Json* bones, AnimationBuild* build);
    void ReadConstraintTimelines(Json* ik, Json* transform, AnimationBuild* build);
    bool ReadPathTimelines(Json* paths, AnimationBuild* build);
    bool ReadDeformTimelines(Json* deform, AnimationBuild* build);
    bool ReadDrawOrderFrame(Json* offsets, int* order, int* unchanged);
    bool ReadDrawOrderTimeline(Json* drawOrder, AnimationBuild* build);
    bool ReadEventTimeline(Json* events, AnimationBuild* build);

    void AddLinkedMesh(spMeshAttachment* mesh, const char* skin, int slotIndex, const char* parent);

    spSkeletonJson* m_json;
    spSkeletonData* m_data;
    int m_skinsCapacity = 0;
};

void Reader::AddLinkedMesh(spMeshAttachment* mesh, const char* skin, int slotIndex, const char* parent) {
    // The pending list lives on the spSkeletonJson and grows from 8 by doubling. Each read resets
    // the count but keeps the buffer.
    if (m_json->linkedMeshCount == m_json->linkedMeshCapacity) {
        const int grown = m_json->linkedMeshCapacity > 0 ? m_json->linkedMeshCapacity * 2 : 8;
        spSkeletonJsonLinkedMesh* bigger = SP_MALLOC(spSkeletonJsonLinkedMesh, grown);
        if (m_json->linkedMeshCount > 0) {
            std::memcpy(bigger, m_json->linkedMeshes,
                        sizeof(spSkeletonJsonLinkedMesh) * m_json->linkedMeshCount);
        }
        SP_FREE(m_json->linkedMeshes);
        m_json->linkedMeshes = bigger;
        m_json->linkedMeshCapacity = grown;
    }
    spSkeletonJsonLinkedMesh* linked = &m_json->linkedMeshes[m_json->linkedMeshCount++];
    linked->parent = parent;
    linked->skin = skin;
    linked->slotIndex = slotIndex;
    linked->mesh = mesh;
}

bool Reader::ReadBones(Json* root) {
    // A missing "bones" key gives a count of 0 and no bones.
    Json* bones = Json_getItem(root, "bones");
    const int count = ChildCount(bones);
    // Sized from the stated child count; the loop also stops at that count, so the array is never
    // overrun.
    m_data->bones = SP_CALLOC(spBoneData*, count);
    int index = 0;
    for (Json* map = bones != nullptr ? bones->child : nullptr; map != nullptr && index < count;
         map = map->next, ++index) {
        spBoneData* parent = nullptr;
        const char* parentName = GetString(map, "parent", nullptr);
        if (parentName != nullptr) {
            // Parents are searched only among bones already added, so each parent must be listed
            // before its children. Example: [hip, leg with parent hip] loads, but [leg with parent
            // hip, hip] fails with "Parent bone not found: hip".
            parent = spSkeletonData_findBone(m_data, parentName);
            if (parent == nullptr) return Fail("Parent bone not found: ", parentName);
        }
        spBoneData* bone = spBoneData_create(index, GetString(map, "name", ""), parent);
        // Added before its fields are read, at an index equal to its list position, as
        // spSkeletonData_check requires.
        m_data->bones[m_data->bonesCount++] = bone;
        // Only length and position take the reader's scale; rotation, scale and shear are read as
        // written.
        const float scale = m_json->scale;
        bone->length = Json_getFloat(map, "length", 0) * scale;
        bone->x = Json_getFloat(map, "x", 0) * scale;
        bone->y = Json_getFloat(map, "y", 0) * scale;
        bone->rotation = Json_getFloat(map, "rotation", 0);
        bone->scaleX = Json_getFloat(map, "scaleX", 1);
        bone->scaleY = Json_getFloat(map, "scaleY", 1);
        bone->shearX = Json_getFloat(map, "shearX", 0);
        bone->shearY = Json_getFloat(map, "shearY", 0);
        bone->inheritRotation = Json_getInt(map, "inheritRotation", 1);
        bone->inheritScale = Json_getInt(map, "inheritScale", 1);
    }
    return true;
}

bool Reader::ReadSlots(Json* root) {
    Json* slots = Json_getItem(root, "slots");
    // No "slots" key leaves the data with no slots and a null slot array.
    if (slots == nullptr) return true;
    const int count = ChildCount(slots);
    m_data->slots = SP_CALLOC(spSlotData*, count);
    int index = 0;
    for (Json* map = slots->child; map != nullptr && index < count; map = map->next, ++index) {
        const char* boneName = GetString(map, "bone", nullptr);
        spBoneData* bone = FindBone(m_data, boneName);
        // Bones are all read by now, so a slot may name any bone; a missing or unknown name fails
        // the read.
        if (bone == nullptr) return Fail("Slot bone not found: ", boneName);
        spSlotData* slot = spSlotData_create(index, GetString(map, "name", ""), bone);
        m_data->slots[m_data->slotsCount++] = slot;

        if (Json_getItem(map, "color") != nullptr) {
            // spSkeletonJson_readColor sets a channel to -1 when the text is malformed, and that
            // -1 is stored as read.
            float color[4];
            spSkeletonJson_readColor(GetString(map, "color", nullptr), color);
            slot->r = color[0];
            slot->g = color[1];
            slot->b = color[2];
            slot->a = color[3];
        }
        spSlotData_setAttachmentName(slot, GetString(map, "attachment", nullptr));
        const char* blend = GetString(map, "blend", nullptr);
        // An unknown blend word leaves the zeroed default, SP_BLEND_MODE_NORMAL.
        if (blend != nullptr) {
            if (std::strcmp(blend, "additive") == 0) {
                slot->blendMode = SP_BLEND_MODE_ADDITIVE;
            } else if (std::strcmp(blend, "multiply") == 0) {
                slot->blendMode = SP_BLEND_MODE_MULTIPLY;
            } else if (std::strcmp(blend, "screen") == 0) {
                slot->blendMode = SP_BLEND_MODE_SCREEN;
            }
        }
    }
    return true;
}

// Fills a constraint's bone list from the "bones" names; false (with the
// error set) when one is missing.
template <typename Reporter>
bool ReadConstraintBones(const spSkeletonData* data, Json* map, spBoneData*** bones, int* bonesCount,
                         Reporter fail) {
    // The "bones" list holds names. A non-string entry gives a null name, which FindBone turns
    // into "not found", and `fail` reports it.
    Json* names = Json_getItem(map, "bones");
    const int count = ChildCount(names);
    *bones = SP_CALLOC(spBoneData*, count);
    *bonesCount = count;
    int i = 0;
    // The count is stored before the loop, so a list that fails part-way leaves its later places
    // null. On success the count is trimmed to the names actually read.
    for (Json* name = names != nullptr ? names->child : nullptr; name != nullptr && i < count;
         name = name->next, ++i) {
        const char* boneName = name->type == Json_String ? name->valueString : nullptr;
        (*bones)[i] = FindBone(data, boneName);
        if ((*bones)[i] == nullptr) {
            fail(boneName);
            return false;
        }
    }
    // A list shorter than its stated size keeps no empty places.
    *bonesCount = i;
    return true;
}

bool Reader::ReadIk(Json* root) {
    Json* list = Json_getItem(root, "ik");
    if (list == nullptr) return true;
    const int count = ChildCount(list);
    m_data->ikConstraints = SP_CALLOC(spIkConstraintData*, count);
    // Each constraint is added to the data before its bones are read, so a failure part-way
    // disposes it with the data.
    for (Json* map = list->child; map != nullptr && m_data->ikConstraintsCount < count; map = map->next) {
        spIkConstraintData* ik = spIkConstraintData_create(GetString(map, "name", ""));
        m_data->ikConstraints[m_data->ikConstraintsCount++] = ik;
        if (!ReadConstraintBones(m_data, map, &ik->bones, &ik->bonesCount,
                                 [this](const char* name) { Fail("IK bone not found: ", name); }))
            return false;
        const char* targetName = GetString(map, "target", nullptr);
        ik->target = FindBone(m_data, targetName);
        if (ik->target == nullptr) return Fail("Target bone not found: ", targetName);
        // Any nonzero "bendPositive" gives 1, and zero gives -1.
        ik->bendDirection = Json_getInt(map, "bendPositive", 1) ? 1 : -1;
        ik->mix = Json_getFloat(map, "mix", 1);
    }
    return true;
}

bool Reader::ReadTransform(Json* root) {
    Json* list = Json_getItem(root, "transform");
    if (list == nullptr) return true;
    const int count = ChildCount(list);
    m_data->transformConstraints = SP_CALLOC(spTransformConstraintData*, count);
    for (Json* map = list->child; map != nullptr && m_data->transformConstraintsCount < count;
         map = map->next) {
        spTransformConstraintData* tc = spTransformConstraintData_create(GetString(map, "name", ""));
        m_data->transformConstraints[m_data->transformConstraintsCount++] = tc;
        if (!ReadConstraintBones(m_data, map, &tc->bones, &tc->bonesCount,
                                 [this](const char* name) { Fail("Transform bone not found: ", name); }))
            return false;
        const char* targetName = GetString(map, "target", nullptr);
        tc->target = FindBone(m_data, targetName);
        if (tc->target == nullptr) return Fail("Target bone not found: ", targetName);
        tc->offsetRotation = Json_getFloat(map, "rotation", 0);
        tc->offsetX = Json_getFloat(map, "x", 0) * m_json->scale;
        tc->offsetY = Json_getFloat(map, "y", 0) * m_json->scale;
        // Offset scales default to 0, unlike the bone scales' 1, and are not multiplied by the
        // reader's scale; only the x and y offsets are.
        tc->offsetScaleX = Json_getFloat(map, "scaleX", 0);
        tc->offsetScaleY = Json_getFloat(map, "scaleY", 0);
        tc->offsetShearY = Json_getFloat(map, "shearY", 0);
        tc->rotateMix = Json_getFloat(map, "rotateMix", 1);
        tc->translateMix = Json_getFloat(map, "translateMix", 1);
        tc->scaleMix = Json_getFloat(map, "scaleMix", 1);
        tc->shearMix = Json_getFloat(map, "shearMix", 1);
    }
    return true;
}

int WordIndex(const char* word, std::initializer_list<const char*> words, int otherwise) {
    // A null word gives `otherwise`. A word found gives its position in the list, and a word not
    // in the list gives 0. Example: "chain" in {"tangent", "chain", "chainScale"} gives 1, and
    // "foo" gives 0.
    if (word == nullptr) return otherwise;
    int i = 0;
    for (const char* candidate : words) {
        if (std::strcmp(word, candidate) == 0) return i;
        ++i;
    }
    return 0;
}

bool Reader::ReadPath(Json* root) {
    Json* list = Json_getItem(root, "path");
    if (list == nullptr) return true;
    const int count = ChildCount(list);
    m_data->pathConstraints = SP_CALLOC(spPathConstraintData*, count);
    for (Json* map = list->child; map != nullptr && m_data->pathConstraintsCount < count; map = map->next) {
        spPathConstraintData* pc = spPathConstraintData_create(GetString(map, "name", ""));
        m_data->pathConstraints[m_data->pathConstraintsCount++] = pc;
        if (!ReadConstraintBones(m_data, map, &pc->bones, &pc->bonesCount,
                                 [this](const char* name) { Fail("Path bone not found: ", name); }))
            return false;
        const char* targetName = GetString(map, "target", nullptr);
        // Slots are read by now. The target is a slot, not a bone, and must exist.
        pc->target = targetName != nullptr ? spSkeletonData_findSlot(m_data, targetName) : nullptr;
        if (pc->target == nullptr) return Fail("Target slot not found: ", targetName);
        // "percent" is both the default and position 1, so an absent key gives
        // SP_POSITION_MODE_PERCENT.
        pc->positionMode = WordIndex(GetString(map, "positionMode", "percent"), {"fixed", "percent"}, 1);
        pc->spacingMode =
            WordIndex(GetString(map, "spacingMode", "length"), {"length", "fixed", "percent"}, 0);
        pc->rotateMode =
            WordIndex(GetString(map, "rotateMode", "tangent"), {"tangent", "chain", "chainScale"}, 0);
        pc->offsetRotation = Json_getFloat(map, "rotation", 0);
        pc->position = Json_getFloat(map, "position", 0);
        // A position is multiplied by the scale only in fixed mode; a percent position is left as
        // read.
        if (pc->positionMode == SP_POSITION_MODE_FIXED) pc->position *= m_json->scale;
        pc->spacing = Json_getFloat(map, "spacing", 0);
        // Length and fixed spacing take the scale; percent spacing does not.
        if (pc->spacingMode == SP_SPACING_MODE_LENGTH || pc->spacingMode == SP_SPACING_MODE_FIXED)
            pc->spacing *= m_json->scale;
        pc->rotateMix = Json_getFloat(map, "rotateMix", 1);
        pc->translateMix = Json_getFloat(map, "translateMix", 1);
    }
    return true;
}

// The vertex rule: exactly `worldLength` numbers are unweighted positions,
// anything else is a list of weighted groups (n, then n of bone, x, y,
// weight), each of which must lie inside the list.
bool Reader::ReadVertices(Json* map, spVertexAttachment* attachment, int64_t worldLength) {
    Json* entry = Json_getItem(map, "vertices");
    // Example of the unweighted rule: vertexCount 3 gives worldLength 6, and exactly 6 numbers are
    // read as three scaled x,y pairs.
    const int count = ChildCount(entry);
    // Neither rule gives more than two world floats per number listed, so a
    // larger length is a lie that would only size allocations.
    if (worldLength < 0 || worldLength > static_cast<int64_t>(count) * 2 || worldLength % 2 != 0) {
        // Example: vertexCount 100 with 10 numbers gives 200 > 20 and fails; an odd length fails
        // too.
        return Fail("Vertex count does not match the vertices of attachment: ", attachment->super.name);
    }
    // Set before parsing, so it stays even if the weighted parse fails below.
    attachment->worldVerticesLength = static_cast<int>(worldLength);
    // The list is linked, so it is gathered into an array first for indexed reads.
    Json** values = SP_MALLOC(Json*, count > 0 ? count : 1);
    int n = 0;
    for (Json* value = entry != nullptr ? entry->child : nullptr; value != nullptr && n < count;
         value = value->next)
        values[n++] = value;
    const float scale = m_json->scale;

    // Any other count is taken as weighted. Example: [1, 0, 10, 20, 1] with worldLength 2 is one
    // group of one weight: bone 0, x 10, y 20, weight 1.
    if (n == worldLength) {
        attachment->vertices = SP_MALLOC(float, n > 0 ? n : 1);
        for (int i = 0; i < n; ++i) attachment->vertices[i] = values[i]->valueFloat * scale;
        attachment->verticesCount = n;
        SP_FREE(values);
        return true;
    }

    // Each group takes at least one number, each weight four.
    int* bones = SP_MALLOC(int, n > 0 ? n : 1);
    float* vertices = SP_MALLOC(float, n > 0 ? n : 1);
    int bonesCount = 0, verticesCount = 0;
    bool sound = true;
    for (int i = 0; i < n && sound;) {
        const int boneCount = values[i++]->valueInt;
        // (n - i) / 4 is how many whole weights remain after the count. Example: n=5, i=1 allows
        // k=1, but n=8, i=1 allows only k=1, so k=2 fails.
        if (boneCount < 0 || boneCount > (n - i) / 4) {
            sound = false;
            break;
        }
        bones[bonesCount++] = boneCount;
        for (const int end = i + boneCount * 4; i < end; i += 4) {
            bones[bonesCount++] = values[i]->valueInt;
            vertices[verticesCount++] = values[i + 1]->valueFloat * scale;
            vertices[verticesCount++] = values[i + 2]->valueFloat * scale;
            // Weights are not scaled; only the x and y of each weight are.
            vertices[verticesCount++] = values[i + 3]->valueFloat;
        }
    }
    // The arrays are stored even on failure, so the attachment, already owned by its skin, frees
    // them when the data is disposed.
    SP_FREE(values);
    attachment->bones = bones;
    attachment->bonesCount = bonesCount;
    attachment->vertices = vertices;
    attachment->verticesCount = verticesCount;
    if (!sound) return Fail("Weighted vertices run past their list in attachment: ", attachment->super.name);
    return true;
}

bool Reader::CheckAttachment(const spAttachment* attachment) {
    // The message from spAttachment_check goes first, cut to fit 160 characters with ": "
    // appended, and the attachment's name follows.
    const char* error = spAttachment_check(attachment, m_data->bonesCount);
    if (error == nullptr) return true;
    char first[160];
    std::snprintf(first, sizeof first, "%s: ", error);
    return Fail(first, attachment->name);
}

bool Reader::ReadAttachment(spSkin* skin, int slotIndex, Json* map) {
    // The entry's key in the skin map is the name it is stored under. The "name" field defaults to
    // it, and "path" defaults to that name.
    const char* entryName = map->name != nullptr ? map->name : "";
    const char* name = GetString(map, "name", entryName);
    const char* path = GetString(map, "path", name);
    Json* typeItem = Json_getItem(map, "type");
    // An absent "type" means region. A "type" that is not a string gives null and fails as an
    // unknown type, and Fail prints nothing for the null.
    const char* typeWord =
        typeItem == nullptr ? "region" : (typeItem->type == Json_String ? typeItem->valueString : nullptr);
    spAttachmentType type;
    if (typeWord != nullptr && std::strcmp(typeWord, "region") == 0) {
        type = SP_ATTACHMENT_REGION;
    } else if (typeWord != nullptr && std::strcmp(typeWord, "mesh") == 0) {
        type = SP_ATTACHMENT_MESH;
    } else if (typeWord != nullptr && std::strcmp(typeWord, "linkedmesh") == 0) {
        type = SP_ATTACHMENT_LINKED_MESH;
    } else if (typeWord != nullptr && std::strcmp(typeWord, "boundingbox") == 0) {
        type = SP_ATTACHMENT_BOUNDING_BOX;
    } else if (typeWord != nullptr && std::strcmp(typeWord, "path") == 0) {
        type = SP_ATTACHMENT_PATH;
    } else {
        return Fail("Unknown attachment type: ", typeWord);
    }

    spAttachmentLoader* loader = m_json->attachmentLoader;
    spAttachment* attachment = spAttachmentLoader_createAttachment(loader, skin, type, name, path);
    if (attachment == nullptr) {
        // A null attachment with no loader error is passed over, and the entry is never added to
        // the skin.
        if (loader->error1 != nullptr) return Fail(loader->error1, loader->error2);
        return true;
    }
    // The skin owns it from here, so a failure below frees it with the data.
    spSkin_addAttachment(skin, slotIndex, entryName, attachment);
    const float scale = m_json->scale;

    // Branches on the type the loader made, not the word read. Each branch reads its own fields
    // and ends, except for paths, with spAttachmentLoader_configureAttachment once the attachment
    // is complete.
    switch (attachment->type) {
        case SP_ATTACHMENT_REGION: {
            spRegionAttachment* region = reinterpret_cast<spRegionAttachment*>(attachment);
            region->path = _spCopyString(path);
            region->x = Json_getFloat(map, "x", 0) * scale;
            region->y = Json_getFloat(map, "y", 0) * scale;
            region->scaleX = Json_getFloat(map, "scaleX", 1);
            region->scaleY = Json_getFloat(map, "scaleY", 1);
            region->rotation = Json_getFloat(map, "rotation", 0);
            // Width and height default to 32 before scaling.
            region->width = Json_getFloat(map, "width", 32) * scale;
            region->height = Json_getFloat(map, "height", 32) * scale;
            if (Json_getItem(map, "color") != nullptr) {
                float color[4];
                spSkeletonJson_readColor(GetString(map, "color", nullptr), color);
                region->r = color[0];
                region->g = color[1];
                region->b = color[2];
                region->a = color[3];
            }
            // Called after position, scale, rotation and size are set, since the offset depends on
            // them.
            spRegionAttachment_updateOffset(region);
            spAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SP_ATTACHMENT_BOUNDING_BOX: {
            spVertexAttachment* box = reinterpret_cast<spVertexAttachment*>(attachment);
            // The product is taken in 64 bits. A huge vertexCount such as 2^30 therefore reaches
            // ReadVertices as 2^31 and is rejected there, instead of wrapping in int.
            if (!ReadVertices(map, box, static_cast<int64_t>(Json_getInt(map, "vertexCount", 0)) * 2))
                return false;
            if (!CheckAttachment(attachment)) return false;
            spAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SP_ATTACHMENT_MESH: {
            spMeshAttachment* mesh = reinterpret_cast<spMeshAttachment*>(attachment);
            mesh->path = _spCopyString(path);
            if (Json_getItem(map, "color") != nullptr) {
                float color[4];
                spSkeletonJson_readColor(GetString(map, "color", nullptr), color);
                mesh->r = color[0];
                mesh->g = color[1];
                mesh->b = color[2];
                mesh->a = color[3];
            }
            mesh->width = Json_getFloat(map, "width", 32) * scale;
            mesh->height = Json_getFloat(map, "height", 32) * scale;
            if (Json_getItem(map, "parent") != nullptr) {
                // A mesh with a "parent" reads no triangles, uvs or vertices of its own. It waits
                // in the linked list until ResolveLinkedMeshes and is checked and configured
                // there.
                mesh->inheritDeform = Json_getInt(map, "deform", 1);
                AddLinkedMesh(mesh, GetString(map, "skin", nullptr), slotIndex,
                              GetString(map, "parent", nullptr));
                return true;
            }
            Json* triangles = Json_getItem(map, "triangles");
            const int trianglesCount = ChildCount(triangles);
            // Each triangle index is converted to unsigned short, keeping its low 16 bits.
            mesh->triangles = SP_MALLOC(unsigned short, trianglesCount > 0 ? trianglesCount : 1);
            for (Json* t = triangles != nullptr ? triangles->child : nullptr;
                 t != nullptr && mesh->trianglesCount < trianglesCount; t = t->next) {
                mesh->triangles[mesh->trianglesCount++] = static_cast<unsigned short>(t->valueInt);
            }
            Json* uvs = Json_getItem(map, "uvs");
            const int uvsCount = ChildCount(uvs);
            // A "uvs" list with fewer children than its stated size is padded with zeros up to
            // that size.
            mesh->regionUVs = SP_MALLOC(float, uvsCount > 0 ? uvsCount : 1);
            int read = 0;
            for (Json* uv = uvs != nullptr ? uvs->child : nullptr; uv != nullptr && read < uvsCount;
                 uv = uv->next)
                mesh->regionUVs[read++] = uv->valueFloat;
            for (; read < uvsCount; ++read) mesh->regionUVs[read] = 0;
            // The uv count serves as the world length, so an unweighted mesh lists exactly as many
            // vertex numbers as uv numbers.
            if (!ReadVertices(map, &mesh->super, uvsCount)) return false;
            // Checked before spMeshAttachment_updateUVs, keeping the load rule that checks precede
            // texture coordinates.
            if (!CheckAttachment(attachment)) return false;
            spMeshAttachment_updateUVs(mesh);
            mesh->hullLength = Json_getInt(map, "hull", 0);
            Json* edges = Json_getItem(map, "edges");
            if (edges != nullptr) {
                const int edgesCount = ChildCount(edges);
                mesh->edges = SP_MALLOC(int, edgesCount > 0 ? edgesCount : 1);
                // As with the other lists, the read stops at the stated size.
                for (Json* e = edges->child; e != nullptr && mesh->edgesCount < edgesCount; e = e->next)
                    mesh->edges[mesh->edgesCount++] = e->valueInt;
            }
            spAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SP_ATTACHMENT_PATH: {
            spPathAttachment* pathAttachment = reinterpret_cast<spPathAttachment*>(attachment);
            // Paths default to open and to constant speed.
            pathAttachment->closed = Json_getInt(map, "closed", 0);
            pathAttachment->constantSpeed = Json_getInt(map, "constantSpeed", 1);
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            if (!ReadVertices(map, &pathAttachment->super, static_cast<int64_t>(vertexCount) * 2))
                return false;
            // The vertex count is bounded by the list just read.
            pathAttachment->lengthsLength = vertexCount / 3;
            pathAttachment->lengths =
                SP_CALLOC(float, pathAttachment->lengthsLength > 0 ? pathAttachment->lengthsLength : 1);
            Json* lengths = Json_getItem(map, "lengths");
            int i = 0;
            for (Json* length = lengths != nullptr ? lengths->child : nullptr;
                 length != nullptr && i < pathAttachment->lengthsLength; length = length->next) {
                pathAttachment->lengths[i++] = length->valueFloat * scale;
            }
            // A path attachment is checked last and returns here without reaching
            // spAttachmentLoader_configureAttachment.
            return CheckAttachment(attachment);
        }
        // Any other type the loader made stays in the skin with no fields read.
        default: return true;
    }
}

bool Reader::ReadSkins(Json* root) {
    Json* skins = Json_getItem(root, "skins");
    if (skins == nullptr) return true;
    for (Json* skinMap = skins->child; skinMap != nullptr; skinMap = skinMap->next) {
        const char* skinName = skinMap->name != nullptr ? skinMap->name : "";
        spSkin* skin = spSkin_create(skinName);
        // The count lives in the data and the capacity in the Reader; Append grows the pair.
        Append(&m_data->skins, &m_data->skinsCount, &m_skinsCapacity, skin);
        // When several skins are named "default", the last one read becomes the default.
        if (std::strcmp(skinName, "default") == 0) m_data->defaultSkin = skin;
        for (Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
            const int slotIndex =
                slotMap->name != nullptr ? spSkeletonData_findSlotIndex(m_data, slotMap->name) : -1;
            for (Json* map = slotMap->child; map != nullptr; map = map->next) {
                // Any attachment failure ends the whole read; the skin already sits in the data
                // and is disposed with it.
                if (!ReadAttachment(skin, slotIndex, map)) return false;
            }
        }
    }
    return true;
}

bool Reader::ResolveLinkedMeshes() {
    // Runs after every skin is read, in the order the linked meshes were met.
    for (int i = 0; i < m_json->linkedMeshCount; ++i) {
        const spSkeletonJsonLinkedMesh* linked = &m_json->linkedMeshes[i];
        spSkin* skin =
            linked->skin == nullptr ? m_data->defaultSkin : spSkeletonData_findSkin(m_data, linked->skin);
        if (skin == nullptr) return Fail("Skin not found: ", linked->skin);
        spAttachment* parent = linked->parent != nullptr
                                   ? spSkin_getAttachment(skin, linked->slotIndex, linked->parent)
                                   : nullptr;
        // The parent must be found at the linked mesh's own slot, be of mesh type, and not be the
        // linked mesh itself.
        if (parent == nullptr || parent->type != SP_ATTACHMENT_MESH || parent == &linked->mesh->super.super)
            return Fail("Parent mesh not found: ", linked->parent);
        spMeshAttachment_setParentMesh(linked->mesh, reinterpret_cast<spMeshAttachment*>(parent));
        // Checked only once its parent is set, and before its UVs are computed.
        if (!CheckAttachment(&linked->mesh->super.super)) return false;
        spMeshAttachment_updateUVs(linked->mesh);
        spAttachmentLoader_configureAttachment(m_json->attachmentLoader, &linked->mesh->super.super);
    }
    return true;
}

void Reader::ReadEvents(Json* root) {
    Json* events = Json_getItem(root, "events");
    const int count = ChildCount(events);
    // No events, or an empty list, leaves the events array null and the count 0.
    if (count == 0) return;
    m_data->events = SP_CALLOC(spEventData*, count);
    for (Json* map = events->child; map != nullptr && m_data->eventsCount < count; map = map->next) {
        spEventData* event = spEventData_create(map->name != nullptr ? map->name : "");
        m_data->events[m_data->eventsCount++] = event;
        event->intValue = Json_getInt(map, "int", 0);
        event->floatValue = Json_getFloat(map, "float", 0);
        // An absent "string" passes null to _spCopyString.
        event->stringValue = _spCopyString(GetString(map, "string", nullptr));
    }
}

// --- Animations ---

void ReadCurve(Json* frame, spCurveTimeline* timeline, int frameIndex) {
    Json* curve = Json_getItem(frame, "curve");
    if (curve == nullptr) return;
    // "stepped" marks the frame stepped. An array of at least four numbers sets the curve. Any
    // other form leaves the frame's curve as the timeline made it.
    if (curve->type == Json_String && std::strcmp(curve->valueString, "stepped") == 0) {
        spCurveTimeline_setStepped(timeline, frameIndex);
    } else if (curve->type == Json_Array && curve->size >= 4) {
        float c[4];
        Json* point = curve->child;
        for (int i = 0; i < 4; ++i, point = point != nullptr ? point->next : nullptr)
            c[i] = point != nullptr ? point->valueFloat : 0;
        spCurveTimeline_setCurve(timeline, frameIndex, c[0], c[1], c[2], c[3]);
    }
}

// An animation under construction: each timeline goes into it as soon as it
// is made, and its duration grows to the latest last frame.
struct AnimationBuild {
    // Owned by the skeleton data once added; `capacity` is the most timelines its array holds.
    spAnimation* animation;
    int capacity;

    bool Add(spTimeline* timeline) {
        // A timeline past capacity is disposed here. The caller sees false and skips it, so
        // nothing leaks and the array is not overrun.
        if (animation->timelinesCount >= capacity) {
            spTimeline_dispose(timeline);
            return false;
        }
        animation->timelines[animation->timelinesCount++] = timeline;
        return true;
    }

    void Extend(const float* frames, int framesCount, int entries) {
        // Takes the last frame's first float as its time, since each frame holds `entries` floats
        // with time first. Example: rotate frames {0, 90, 1.5, 180} with framesCount 4 and entries
        // 2 read frames[2] = 1.5. A timeline with no frames changes nothing.
        if (framesCount >= entries && frames[framesCount - entries] > animation->duration)
            animation->duration = frames[framesCount - entries];
    }
};

int SumOfChildren(Json* node) {
    // Summed in 64 bits and clamped, so a huge file cannot wrap the count.
    int64_t sum = 0;
    for (Json* child = node != nullptr ? node->child : nullptr; child != nullptr; child = child->next)
        sum += ChildCount(child);
    return sum > INT32_MAX ? INT32_MAX : static_cast<int>(sum);
}

// Calls `read(frame, i)` for each frame of a timeline with curves, then reads
// that frame's curve.
template <typename ReadFrame>
void ReadFrames(Json* timelineMap, spCurveTimeline* timeline, ReadFrame read) {
    int i = 0;
    const int count = ChildCount(timelineMap);
    // Frame indices stop at the stated child count, the same count each timeline is created with.
    for (Json* frame = timelineMap->child; frame != nullptr && i < count; frame = frame->next, ++i) {
        read(frame, i);
        ReadCurve(frame, timeline, i);
    }
}

bool Reader::ReadSlotTimelines(Json* slots, AnimationBuild* build) {
    for (Json* slotMap = slots != nullptr ? slots->child : nullptr; slotMap != nullptr;
         slotMap = slotMap->next) {
        const int slotIndex =
            slotMap->name != nullptr ? spSkeletonData_findSlotIndex(m_data, slotMap->name) : -1;
        // An unknown slot fails the read, unlike unknown IK or transform constraints, which are
        // skipped.
        if (slotIndex < 0) return Fail("Slot not found: ", slotMap->name);
        for (Json* timelineMap = slotMap->child; timelineMap != nullptr; timelineMap = timelineMap->next) {
            const char* kind = timelineMap->name != nullptr ? timelineMap->name : "";
            const int frames = ChildCount(timelineMap);
            if (std::strcmp(kind, "color") == 0) {
                spColorTimeline* timeline = spColorTimeline_create(frames);
                timeline->slotIndex = slotIndex;
                // Added before its frames are read, so a failure later still frees it with the
                // animation.
                if (!build->Add(&timeline->super.super)) continue;
                ReadFrames(timelineMap, &timeline->super, [&](Json* frame, int i) {
                    float color[4];
                    spSkeletonJson_readColor(GetString(frame, "color", nullptr), color);
                    spColorTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), color[0], color[1],
                                             color[2], color[3]);
                });
                // Five floats per frame: time, then r, g, b, a.
                build->Extend(timeline->frames, timeline->framesCount, 5);
            } else if (std::strcmp(kind, "attachment") == 0) {
                spAttachmentTimeline* timeline = spAttachmentTimeline_create(frames);
                timeline->slotIndex = slotIndex;
                // Attachment frames have no curves, so ReadFrames is not used, and each frame is
                // one float.
                if (!build->Add(&timeline->super)) continue;
                int i = 0;
                for (Json* frame = timelineMap->child; frame != nullptr && i < frames;
                     frame = frame->next, ++i) {
                    spAttachmentTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                  GetString(frame, "name", nullptr));
                }
                build->Extend(timeline->frames, timeline->framesCount, 1);
            } else {
                return Fail("Invalid timeline type for a slot: ", kind);
            }
        }
    }
    return true;
}

bool Reader::ReadBoneTimelines(Json* bones, AnimationBuild* build) {
    const float scale = m_json->scale;
    for (Json* boneMap = bones != nullptr ? bones->child : nullptr; boneMap != nullptr;
         boneMap = boneMap->next) {
        const int boneIndex =
            boneMap->name != nullptr ? spSkeletonData_findBoneIndex(m_data, boneMap->name) : -1;
        if (boneIndex < 0) return Fail("Bone not found: ", boneMap->name);
        for (Json* timelineMap = boneMap->child; timelineMap != nullptr; timelineMap = timelineMap->next) {
            const char* kind = timelineMap->name != nullptr ? timelineMap->name : "";
            const int frames = ChildCount(timelineMap);
            if (std::strcmp(kind, "rotate") == 0) {
                spRotateTimeline* timeline = spRotateTimeline_create(frames);
                timeline->boneIndex = boneIndex;
                if (!build->Add(&timeline->super.super)) continue;
                ReadFrames(timelineMap, &timeline->super, [&](Json* frame, int i) {
                    spRotateTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                              Json_getFloat(frame, "angle", 0));
                });
                build->Extend(timeline->frames, timeline->framesCount, 2);
            } else if (std::strcmp(kind, "translate") == 0 || std::strcmp(kind, "scale") == 0 ||
                       std::strcmp(kind, "shear") == 0) {
                spTranslateTimeline* timeline;
                // All three kinds share the translate timeline's frame layout of time, x and y,
                // three floats per frame. Only translate takes the reader's scale.
                float valueScale = 1;
                if (std::strcmp(kind, "translate") == 0) {
                    timeline = spTranslateTimeline_create(frames);
                    valueScale = scale;
                } else if (std::strcmp(kind, "scale") == 0) {
                    timeline = spScaleTimeline_create(frames);
                } else {
                    timeline = spShearTimeline_create(frames);
                }
                timeline->boneIndex = boneIndex;
                if (!build->Add(&timeline->super.super)) continue;
                ReadFrames(timelineMap, &timeline->super, [&](Json* frame, int i) {
                    spTranslateTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                 Json_getFloat(frame, "x", 0) * valueScale,
                                                 Json_getFloat(frame, "y", 0) * valueScale);
                });
                build->Extend(timeline->frames, timeline->framesCount, 3);
            } else {
                return Fail("Invalid timeline type for a bone: ", kind);
            }
        }
    }
    return true;
}

// An IK or transform constraint the skeleton does not have is passed over:
// no timeline may key a constraint that is not there.
void Reader::ReadConstraintTimelines(Json* ik, Json* transform, AnimationBuild* build) {
    for (Json* map = ik != nullptr ? ik->child : nullptr; map != nullptr; map = map->next) {
        // Looked up by the map's key; a null key gives -1 and is passed over.
        const int index = IndexByName(m_data->ikConstraints, m_data->ikConstraintsCount, map->name);
        if (index < 0) continue;
        spIkConstraintTimeline* timeline = spIkConstraintTimeline_create(ChildCount(map));
        timeline->ikConstraintIndex = index;
        if (!build->Add(&timeline->super.super)) continue;
        ReadFrames(map, &timeline->super, [&](Json* frame, int i) {
            spIkConstraintTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                            Json_getFloat(frame, "mix", 1),
                                            Json_getInt(frame, "bendPositive", 1) ? 1 : -1);
        });
        build->Extend(timeline->frames, timeline->framesCount, 3);
    }

    for (Json* map = transform != nullptr ? transform->child : nullptr; map != nullptr; map = map->next) {
        const int index =
            IndexByName(m_data->transformConstraints, m_data->transformConstraintsCount, map->name);
        if (index < 0) continue;
        spTransformConstraintTimeline* timeline = spTransformConstraintTimeline_create(ChildCount(map));
        timeline->transformConstraintIndex = index;
        if (!build->Add(&timeline->super.super)) continue;
        ReadFrames(map, &timeline->super, [&](Json* frame, int i) {
            spTransformConstraintTimeline_setFrame(
                timeline, i, Json_getFloat(frame, "time", 0), Json_getFloat(frame, "rotateMix", 1),
                Json_getFloat(frame, "translateMix", 1), Json_getFloat(frame, "scaleMix", 1),
                Json_getFloat(frame, "shearMix", 1));
        });
        build->Extend(timeline->frames, timeline->framesCount, 5);
    }
}

bool Reader::ReadPathTimelines(Json* paths, AnimationBuild* build) {
    const float scale = m_json->scale;
    for (Json* map = paths != nullptr ? paths->child : nullptr; map != nullptr; map = map->next) {
        const int index = IndexByName(m_data->pathConstraints, m_data->pathConstraintsCount, map->name);
        // A path timeline for an unknown constraint fails the read.
        if (index < 0) return Fail("Path constraint not found: ", map->name);
        const spPathConstraintData* data = m_data->pathConstraints[index];
        for (Json* timelineMap = map->child; timelineMap != nullptr; timelineMap = timelineMap->next) {
            const char* kind = timelineMap->name != nullptr ? timelineMap->name : "";
            const int frames = ChildCount(timelineMap);
            const bool position = std::strcmp(kind, "position") == 0;
            if (position || std::strcmp(kind, "spacing") == 0) {
                spPathConstraintPositionTimeline* timeline =
                    position ? spPathConstraintPositionTimeline_create(frames)
                             : spPathConstraintSpacingTimeline_create(frames);
                timeline->pathConstraintIndex = index;
                // Scaled by the same rule as ReadPath: position only in fixed mode, spacing in
                // length or fixed mode.
                const bool scaled = position ? data->positionMode == SP_POSITION_MODE_FIXED
                                             : data->spacingMode == SP_SPACING_MODE_LENGTH ||
                                                   data->spacingMode == SP_SPACING_MODE_FIXED;
                const float valueScale = scaled ? scale : 1;
                if (!build->Add(&timeline->super.super)) continue;
                ReadFrames(timelineMap, &timeline->super, [&](Json* frame, int i) {
                    spPathConstraintPositionTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                              Json_getFloat(frame, kind, 0) * valueScale);
                });
                build->Extend(timeline->frames, timeline->framesCount, 2);
            } else if (std::strcmp(kind, "mix") == 0) {
                spPathConstraintMixTimeline* timeline = spPathConstraintMixTimeline_create(frames);
                timeline->pathConstraintIndex = index;
                if (!build->Add(&timeline->super.super)) continue;
                ReadFrames(timelineMap, &timeline->super, [&](Json* frame, int i) {
                    spPathConstraintMixTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                                         Json_getFloat(frame, "rotateMix", 1),
                                                         Json_getFloat(frame, "translateMix", 1));
                });
                build->Extend(timeline->frames, timeline->framesCount, 3);
            }
        }
    }
    return true;
}

bool Reader::ReadDeformTimelines(Json* deform, AnimationBuild* build) {
    const float scale = m_json->scale;
    for (Json* skinMap = deform != nullptr ? deform->child : nullptr; skinMap != nullptr;
         skinMap = skinMap->next) {
        // An unknown skin leaves `skin` null; any timeline under it then finds no attachment and
        // fails.
        spSkin* skin = skinMap->name != nullptr ? spSkeletonData_findSkin(m_data, skinMap->name) : nullptr;
        for (Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
            const int slotIndex =
                slotMap->name != nullptr ? spSkeletonData_findSlotIndex(m_data, slotMap->name) : -1;
            for (Json* timelineMap = slotMap->child; timelineMap != nullptr;
                 timelineMap = timelineMap->next) {
                spAttachment* found = skin != nullptr && slotIndex >= 0 && timelineMap->name != nullptr
                                          ? spSkin_getAttachment(skin, slotIndex, timelineMap->name)
                                          : nullptr;
                // Only vertex attachments on a slot of the skeleton have
                // vertices a deform can key.
                if (found == nullptr || found->type == SP_ATTACHMENT_REGION)
                    return Fail("Attachment not found: ", timelineMap->name);
                const spVertexAttachment* attachment = reinterpret_cast<const spVertexAttachment*>(found);
                const bool weighted = attachment->bones != nullptr;
                // A weighted attachment keeps three floats per weight, while a deform keys an x,y
                // offset per weight. Example: 9 floats, so 3 weights, give a frame length of 6.
                // Unweighted vertices key one float each.
                const int length = weighted ? attachment->verticesCount / 3 * 2 : attachment->verticesCount;
                spDeformTimeline* timeline = spDeformTimeline_create(ChildCount(timelineMap), length);
                timeline->slotIndex = slotIndex;
                timeline->attachment = found;
                if (!build->Add(&timeline->super.super)) continue;
                // One scratch buffer serves every frame of this timeline and is freed after the
                // last.
                float* values = SP_MALLOC(float, length > 0 ? length : 1);
                ReadFrames(timelineMap, &timeline->super, [&](Json* frame, int i) {
                    Json* vertices = Json_getItem(frame, "vertices");
                    // A frame without vertices keys zero offsets when weighted, or the setup
                    // positions when not.
                    if (vertices == nullptr) {
                        if (weighted) {
                            std::memset(values, 0, sizeof(float) * length);
                        } else {
                            std::memcpy(values, attachment->vertices, sizeof(float) * length);
                        }
                    } else {
                        std::memset(values, 0, sizeof(float) * length);
                        // Numbers before the list's start or past the frame
                        // length have no vertex to go to.
                        int v = Json_getInt(frame, "offset", 0);
                        for (Json* value = vertices->child; value != nullptr && v < length;
                             value = value->next, ++v) {
                            if (v >= 0)
                                values[v] = scale != 1 ? value->valueFloat * scale : value->valueFloat;
                        }
                        if (!weighted) {
                            // Unweighted frames store absolute positions: the listed offsets plus
                            // the setup vertices.
                            for (int k = 0; k < length; ++k) values[k] += attachment->vertices[k];
                        }
                    }
                    spDeformTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0), values);
                });
                SP_FREE(values);
                build->Extend(timeline->frames, timeline->framesCount, 1);
            }
        }
    }
    return true;
}

// One frame's order from its offsets. Offsets name slots in setup order,
// each at most once, and move each onto a free place inside the order; any
// other list fails the read rather than leave places empty or doubled.
bool Reader::ReadDrawOrderFrame(Json* offsets, int* order, int* unchanged) {
    // Example with slots A, B, C, D and one offset {slot C, offset -2}: C goes to place 0, and A,
    // B, D fill the rest in setup order, giving [2, 0, 1, 3].
    const int slotsCount = m_data->slotsCount;
    // -1 marks a free place, so a second slot sent to the same place fails below.
    for (int k = 0; k < slotsCount; ++k) order[k] = -1;
    int originalIndex = 0, unchangedCount = 0;
    for (Json* offset = offsets->child; offset != nullptr; offset = offset->next) {
        const char* slotName = GetString(offset, "slot", nullptr);
        const int slotIndex = slotName != nullptr ? spSkeletonData_findSlotIndex(m_data, slotName) : -1;
        if (slotIndex < 0) return Fail("Slot not found: ", slotName);
        // Computed in 64 bits, so a huge offset cannot wrap into range.
        const int64_t position = static_cast<int64_t>(slotIndex) + Json_getInt(offset, "offset", 0);
        // `slotIndex < originalIndex` rejects a slot named twice or named out of setup order.
        if (slotIndex < originalIndex || position < 0 || position >= slotsCount || order[position] != -1)
            return Fail("Draw order offset out of range: ", slotName);
        while (originalIndex != slotIndex) unchanged[unchangedCount++] = originalIndex++;
        order[position] = originalIndex++;
    }
    while (originalIndex < slotsCount) unchanged[unchangedCount++] = originalIndex++;
    // The slots left unchanged exactly fill the free places. Filling from the back keeps them in
    // setup order.
    for (int k = slotsCount - 1; k >= 0; --k) {
        if (order[k] == -1) order[k] = unchanged[--unchangedCount];
    }
    return true;
}

bool Reader::ReadDrawOrderTimeline(Json* drawOrder, AnimationBuild* build) {
    const int frames = ChildCount(drawOrder);
    const int slotsCount = m_data->slotsCount;
    spDrawOrderTimeline* timeline = spDrawOrderTimeline_create(frames, slotsCount);
    // When the timeline does not fit, it has already been disposed, and the animation simply goes
    // without it.
    if (!build->Add(&timeline->super)) return true;
    int* order = SP_MALLOC(int, slotsCount > 0 ? slotsCount : 1);
    int* unchanged = SP_MALLOC(int, slotsCount > 0 ? slotsCount : 1);
    bool sound = true;
    int i = 0;
    for (Json* frame = drawOrder->child; frame != nullptr && i < frames && sound; frame = frame->next, ++i) {
        Json* offsets = Json_getItem(frame, "offsets");
        if (offsets != nullptr) sound = ReadDrawOrderFrame(offsets, order, unchanged);
        if (sound) {
            // A frame without "offsets" passes null instead of an order.
            spDrawOrderTimeline_setFrame(timeline, i, Json_getFloat(frame, "time", 0),
                                         offsets != nullptr ? order : nullptr);
        }
    }
    SP_FREE(order);
    SP_FREE(unchanged);
    build->Extend(timeline->frames, timeline->framesCount, 1);
    // Buffers are freed first, and the duration is extended even when a frame fails.
    return sound;
}

bool Reader::ReadEventTimeline(Json* events, AnimationBuild* build) {
    const int frames = ChildCount(events);
    spEventTimeline* timeline = spEventTimeline_create(frames);
    if (!build->Add(&timeline->super)) return true;
    int i = 0;
    for (Json* frame = events->child; frame != nullptr && i < frames; frame = frame->next, ++i) {
        const char* name = GetString(frame, "name", nullptr);
        spEventData* eventData = name != nullptr ? spSkeletonData_findEvent(m_data, name) : nullptr;
        // Every event named must be declared in the data; ReadAll reads events before any
        // animation for this.
        if (eventData == nullptr) return Fail("Event not found: ", name);
        spEvent* event = spEvent_create(Json_getFloat(frame, "time", 0), eventData);
        // Frame values default to the event data's own int, float and string.
        event->intValue = Json_getInt(frame, "int", eventData->intValue);
        event->floatValue = Json_getFloat(frame, "float", eventData->floatValue);
        event->stringValue = _spCopyString(GetString(frame, "string", eventData->stringValue));
        spEventTimeline_setFrame(timeline, i, event);
    }
    build->Extend(timeline->frames, timeline->framesCount, 1);
    return true;
}

bool Reader::ReadAnimation(Json* root) {
    Json* bones = Json_getItem(root, "bones");
    Json* slots = Json_getItem(root, "slots");
    Json* ik = Json_getItem(root, "ik");
    Json* transform = Json_getItem(root, "transform");
    // Path timelines sit under "paths" here, while constraints sit under "path" at the root.
    Json* paths = Json_getItem(root, "paths");
    Json* deform = Json_getItem(root, "deform");
    Json* drawOrder = Json_getItem(root, "drawOrder");
    // Accepts either spelling, "drawOrder" first.
    if (drawOrder == nullptr) drawOrder = Json_getItem(root, "draworder");
    Json* events = Json_getItem(root, "events");

    // Counts one timeline per bone or slot timeline, per IK and transform entry, per path timeline
    // and per deform attachment, plus one each for draw order and events. Summed in 64 bits and
    // clamped to int.
    int64_t capacity = static_cast<int64_t>(SumOfChildren(bones)) + SumOfChildren(slots) + ChildCount(ik) +
                       ChildCount(transform) + SumOfChildren(paths) + (drawOrder != nullptr ? 1 : 0) +
                       (events != nullptr ? 1 : 0);
    for (Json* skin = deform != nullptr ? deform->child : nullptr; skin != nullptr; skin = skin->next)
        capacity += SumOfChildren(skin);
    if (capacity > INT32_MAX) capacity = INT32_MAX;

    spAnimation* animation =
        spAnimation_create(root->name != nullptr ? root->name : "", static_cast<int>(capacity));
    // spAnimation_create set the count to the capacity; it restarts at 0, so Add counts up and
    // dispose sees only timelines actually added.
    animation->timelinesCount = 0;
    // Added to the data before any timeline is read, so a failure disposes it with everything
    // already built.
    m_data->animations[m_data->animationsCount++] = animation;
    AnimationBuild build{animation, static_cast<int>(capacity)};

    // Slots are read before bones; ReadAnimation fails on the first error in this order.
    if (!ReadSlotTimelines(slots, &build) || !ReadBoneTimelines(bones, &build)) return false;
    ReadConstraintTimelines(ik, transform, &build);
    if (!ReadPathTimelines(paths, &build) || !ReadDeformTimelines(deform, &build)) return false;
    if (drawOrder != nullptr && !ReadDrawOrderTimeline(drawOrder, &build)) return false;
    if (events != nullptr && !ReadEventTimeline(events, &build)) return false;
    return true;
}

bool Reader::ReadAll(Json* root) {
    Json* skeleton = Json_getItem(root, "skeleton");
    if (skeleton != nullptr) {
        // Both strings are optional; "editor" supplies the version.
        m_data->hash = _spCopyString(GetString(skeleton, "hash", nullptr));
        m_data->version = _spCopyString(GetString(skeleton, "editor", nullptr));
        m_data->width = Json_getFloat(skeleton, "width", 0);
        m_data->height = Json_getFloat(skeleton, "height", 0);
    }
    // The order matters. Slots name bones, constraints name bones and slots, skins use slot
    // indices, and linked meshes need all skins. The first failure stops the read.
    if (!ReadBones(root) || !ReadSlots(root) || !ReadIk(root) || !ReadTransform(root) || !ReadPath(root) ||
        !ReadSkins(root) || !ResolveLinkedMeshes()) {
        return false;
    }
    // Events come before animations, whose event timelines look them up by name.
    ReadEvents(root);

    Json* animations = Json_getItem(root, "animations");
    const int count = ChildCount(animations);
    if (count > 0) {
        // Sized from the child count; the loop stops there too, so ReadAnimation's append stays
        // inside it.
        m_data->animations = SP_CALLOC(spAnimation*, count);
        for (Json* map = animations->child; map != nullptr && m_data->animationsCount < count;
             map = map->next) {
            if (!ReadAnimation(map)) return false;
        }
    }
    // A final pass over every index and link; its message becomes the read's error.
    if (const char* error = spSkeletonData_check(m_data)) return Fail(error, nullptr);
    return true;
}

} // namespace

// --- The reader ---

void spSkeletonJson_readColor(const char* text, float color[4]) {
    // Expects exactly eight hex characters, RRGGBBAA, each pair scaled to 0..1. Example:
    // "ff000080" gives 1, 0, 0, 128/255 ≈ 0.502. A wrong length sets all four channels to -1, and
    // a bad pair sets only its own channel to -1.
    if (text == nullptr || std::strlen(text) != 8) {
        for (int i = 0; i < 4; ++i) color[i] = -1;
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const int value = HexPair(text + i * 2);
        color[i] = value < 0 ? -1 : static_cast<float>(value) * (1.0f / 255);
    }
}

spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* loader) {
    spSkeletonJson* self = SP_NEW(spSkeletonJson);
    // Scale starts at 1. ownsLoader stays zero, so the caller keeps the loader and disposes it.
    self->scale = 1;
    self->attachmentLoader = loader;
    return self;
}

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    spSkeletonJson* self = spSkeletonJson_createWithLoader(&spAtlasAttachmentLoader_create(atlas)->super);
    // Here the reader made the loader, so spSkeletonJson_dispose disposes it.
    self->ownsLoader = 1;
    return self;
}

void spSkeletonJson_dispose(spSkeletonJson* self) {
    if (self == nullptr) return;
    if (self->ownsLoader) spAttachmentLoader_dispose(self->attachmentLoader);
    SP_FREE(self->linkedMeshes);
    SP_FREE(self->error);
    SP_FREE(self);
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* self, const char* json) {
    // Clears any earlier error, so after a successful read `error` is null.
    SP_FREE(self->error);
    self->error = nullptr;
    self->linkedMeshCount = 0;

    // Created before parsing so the Reader has a target; every failure path below disposes it.
    spSkeletonData* data = spSkeletonData_create();
    Reader reader(self, data);
    Json* root = json != nullptr ? Json_create(json) : nullptr;
    if (root == nullptr) {
        // Json_getError supplies the reason when the JSON text does not parse.
        reader.Fail("Invalid skeleton JSON: ", json != nullptr ? Json_getError() : nullptr);
        spSkeletonData_dispose(data);
        return nullptr;
    }
    const bool read = reader.ReadAll(root);
    // The tree is freed only after ReadAll, whose linked-mesh step reads names taken from it.
    Json_dispose(root);
    // The records only pointed into the tree; the list is not kept past a read.
    self->linkedMeshCount = 0;
    // On failure the data is disposed, null is returned, and the message stays in `error`.
    if (!read) {
        spSkeletonData_dispose(data);
        return nullptr;
    }
    return data;
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* self, const char* path) {
    int length = 0;
    char* json = _spUtil_readFile(path, &length);
    // An empty file counts as unreadable. The error is cleared first, then set, using a Reader
    // with no data only to report.
    if (json == nullptr || length == 0) {
        SP_FREE(json);
        SP_FREE(self->error);
        self->error = nullptr;
        Reader(self, nullptr).Fail("Unable to read skeleton file: ", path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonData(self, json);
    // The text buffer is freed whether or not the read succeeded.
    SP_FREE(json);
    return data;
}
