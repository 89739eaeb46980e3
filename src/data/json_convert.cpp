// Script values to json-c trees and back, and the json_encode / json_decode
// built-ins.
//
// What must stay true:
// - Encoding follows the marks of nested maps and lists. A structure that is
//   already being encoded further up (one that holds itself, directly or
//   through others) is cut where it is met again: that member or element is
//   null. Nesting deeper than kMaxEncodeDepth is cut the same way, so no
//   structure the scripts can build recurses without end or overflows the
//   stack; nothing that deep could be read back anyway (the reader stops at
//   32 levels).
// - A map or list named from several places is encoded at each of them, so
//   a few levels of shared children make a tree and text exponential in
//   their depth. json_encode (and the secure files) first walk the map as
//   the encoder would, building nothing and counting what the tree would
//   take (a script object's members through its hook); past the allocation
//   bound of built-ins the walk stops and the map is refused with the
//   built-in's error, at once rather than after minutes.
// - Decoding makes every nested map and list as it meets it, so their
//   indices follow the members' order in the text; a map gets its own index
//   after its contents, as it is filled before it is stored.
// - Decoding counts, as the reader builds the tree, what the tree and the
//   maps and lists made of it will take (json_reader.h: json_tokener_cost),
//   and refuses a text past the allocation bound of built-ins before any
//   map is made: three bytes of text ("{},") make a tree node and a map of
//   256 buckets, some 3 KB.
// - The tree is released as soon as it has been converted.
#include "data/json_convert.h"

#include <json-c/json_object.h>
#include <json-c/json_object_iterator.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/base/script_allocation.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/json_object_hooks.h"
#include "data/json_reader.h"
#include "data/json_writer.h"

namespace {

constexpr int kMaxEncodeDepth = 256;

// The maps and lists being encoded, outermost first.
struct EncodePath {
    std::vector<const void*> open;
    bool Enter(const void* structure) {
        if (open.size() >= kMaxEncodeDepth) return false;
        for (const void* p : open)
            if (p == structure) return false;
        open.push_back(structure);
        return true;
    }
    void Leave() { open.pop_back(); }
};

json_object* EncodeValueOn(const RValue* v, EncodePath& path);

json_object* EncodeMapOn(CDS_Map* map, EncodePath& path) {
    json_object* object = json_object_new_object();
    for (DsMapEntry* e = map->First(); e != nullptr; e = e->next) {
        const RValue& key = e->key;
        char number[16];
        const char* name = nullptr;
        if (key.kind == VALUE_STRING) {
            name = key.pRefString != nullptr ? key.pRefString->Get() : nullptr;
        } else if (key.kind == VALUE_REAL) {
            std::snprintf(number, sizeof number, "%d", static_cast<int>(RealToInt32(key.val)));
            name = number;
        }
        // Other keys (no text, int32, int64, bool, ...) have no member name: skipped.
        if (name == nullptr) continue;
        // Two entries that give one name leave the later one, at the later place.
        json_object_object_del(object, name);
        json_object_object_add(object, name, EncodeValueOn(&e->value, path));
    }
    return object;
}

json_object* EncodeListOn(CDS_List* list, EncodePath& path) {
    json_object* array = json_object_new_array();
    for (int i = 0; i < list->Size(); ++i)
        json_object_array_add(array, EncodeValueOn(list->GetValue(i), path));
    return array;
}

json_object* EncodeArrayOn(const RValue* v, EncodePath& path) {
    json_object* array = json_object_new_array();
    const RefDynamicArrayOfRValue* record = v->pRefArray;
    if (record == nullptr || !path.Enter(record)) return array;
    for (int32_t row = 0; row < record->m_length; ++row) {
        const DynamicArrayOfRValue& r = record->m_Array[row];
        for (int32_t i = 0; i < r.length; ++i) json_object_array_add(array, EncodeValueOn(&r.arr[i], path));
    }
    path.Leave();
    return array;
}

json_object* EncodeValueOn(const RValue* v, EncodePath& path) {
    DS_AutoMutex lock;
    if ((v->kind & DS_MARK_MAP) != 0) {
        CDS_Map* map = themaps.Get(RealToInt32(v->val));
        if (map == nullptr || !path.Enter(map)) return nullptr;
        json_object* object = EncodeMapOn(map, path);
        path.Leave();
        return object;
    }
    if ((v->kind & DS_MARK_LIST) != 0) {
        CDS_List* list = thelists.Get(RealToInt32(v->val));
        if (list == nullptr || !path.Enter(list)) return nullptr;
        json_object* array = EncodeListOn(list, path);
        path.Leave();
        return array;
    }
    switch (v->Kind()) {
        case VALUE_REAL: return json_object_new_double(v->val);
        case VALUE_STRING: {
            // A string without text is the empty string.
            const char* text = v->pRefString != nullptr ? v->pRefString->Get() : nullptr;
            return json_object_new_string(text != nullptr ? text : "");
        }
        case VALUE_ARRAY: return EncodeArrayOn(v, path);
        case VALUE_PTR: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v->ptr);
            return json_object_new_string(text);
        }
        case VALUE_INT32: return json_object_new_int(v->v32);
        case VALUE_INT64: return json_object_new_int64(v->v64);
        case VALUE_BOOL: return json_object_new_boolean(v->val != 0 && !std::isnan(v->val));
        case VALUE_OBJECT:
            return g_jsonObjectHooks.encodeObject != nullptr ? g_jsonObjectHooks.encodeObject(v) : nullptr;
        default: return nullptr; // undefined and the rest: null
    }
}

// What the encoder's tree takes, in bytes: a node for each value (with a
// string's text), and a map's member table or a list's element table besides
// (json-c starts them at 16 entries and 32 slots).
constexpr int64_t kValueBytes = 64;
constexpr int64_t kMapBytes = 16 * 40;
constexpr int64_t kListBytes = 32 * 8;

struct EncodeCost {
    EncodePath path;
    int64_t bytes = 0;
    int64_t limit = kScriptAllocationBytes;
    bool Full() const { return bytes > limit; }
};

void CostOn(const RValue* v, EncodeCost& cost);

// The map's members as EncodeMapOn takes them: string keys and reals.
void CostOfMap(CDS_Map* map, EncodeCost& cost) {
    cost.bytes += kMapBytes;
    for (DsMapEntry* e = map->First(); e != nullptr && !cost.Full(); e = e->next) {
        const RValue& key = e->key;
        if (key.kind == VALUE_STRING && key.pRefString != nullptr && key.pRefString->Get() != nullptr)
            cost.bytes += key.pRefString->Size();
        else if (key.kind != VALUE_REAL)
            continue;
        CostOn(&e->value, cost);
    }
}

// The walk EncodeValueOn makes, cut where it cuts (cycles, depth).
void CostOn(const RValue* v, EncodeCost& cost) {
    cost.bytes += kValueBytes;
    if (cost.Full()) return;
    if ((v->kind & (DS_MARK_MAP | DS_MARK_LIST)) != 0) {
        const bool isMap = (v->kind & DS_MARK_MAP) != 0;
        void* structure = isMap ? static_cast<void*>(themaps.Get(RealToInt32(v->val)))
                                : static_cast<void*>(thelists.Get(RealToInt32(v->val)));
        if (structure == nullptr || !cost.path.Enter(structure)) return;
        if (isMap) {
            CostOfMap(static_cast<CDS_Map*>(structure), cost);
        } else {
            CDS_List* list = static_cast<CDS_List*>(structure);
            cost.bytes += kListBytes;
            for (int i = 0; i < list->Size() && !cost.Full(); ++i) CostOn(list->GetValue(i), cost);
        }
        cost.path.Leave();
        return;
    }
    if (v->Kind() == VALUE_STRING && v->pRefString != nullptr) {
        cost.bytes += v->pRefString->Size();
    } else if (v->Kind() == VALUE_OBJECT && g_jsonObjectHooks.objectCost != nullptr) {
        cost.bytes += g_jsonObjectHooks.objectCost(v, cost.limit - cost.bytes);
    } else if (v->Kind() == VALUE_ARRAY && v->pRefArray != nullptr && cost.path.Enter(v->pRefArray)) {
        const RefDynamicArrayOfRValue* record = v->pRefArray;
        cost.bytes += kListBytes;
        for (int32_t row = 0; row < record->m_length && !cost.Full(); ++row) {
            const DynamicArrayOfRValue& r = record->m_Array[row];
            for (int32_t i = 0; i < r.length && !cost.Full(); ++i) CostOn(&r.arr[i], cost);
        }
        cost.path.Leave();
    }
}

// The map's tree, or null after `builtin`'s error when the tree would pass
// the allocation bound of built-ins (nothing is built then).
json_object* EncodeWholeMap(CDS_Map* map, const char* builtin) {
    DS_AutoMutex lock;
    EncodeCost cost;
    cost.path.Enter(map);
    CostOfMap(map, cost);
    if (cost.Full()) {
        char message[256];
        std::snprintf(
            message, sizeof message,
            "%s : the map's JSON would take more than %lld bytes to build (a map or list named from "
            "several places is written at each)",
            builtin, static_cast<long long>(kScriptAllocationBytes));
        Error_Show_Action(message, false);
        return nullptr;
    }
    EncodePath path;
    path.Enter(map);
    return EncodeMapOn(map, path);
}

// What the maps and lists made of a tree take beyond it: a map's record and
// 256 bucket heads, a list's record, a map entry with its key's string and
// its place in the lookup index, a list slot (the list doubles).
constexpr zqjson::json_tokener_cost kDecodeCost = {
    .bound = kScriptAllocationBytes,
    .object = 128 + CDS_Map::kDefaultBuckets * 8 + 64,
    .array = 96,
    .member = 64 * 2 + 48,
    .element = 32,
};

// The tree of a whole text read under the decoding bound; null when it does
// not parse, and then *refused tells whether it was for its size (after
// `builtin`'s error).
json_object* ParseForMaps(const char* text, const char* builtin, bool* refused) {
    zqjson::json_tokener_error err = zqjson::json_tokener_success;
    json_object* tree = zqjson::json_tokener_parse_bounded(text, kDecodeCost, &err);
    *refused = err == zqjson::json_tokener_error_size;
    if (*refused) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "%s : the text's maps and lists would take more than %lld bytes", builtin,
                      static_cast<long long>(kScriptAllocationBytes));
        Error_Show_Action(message, false);
    }
    return tree;
}

// A new list holding the JSON array's elements, stored in the list table.
int NewListOf(json_object* array) {
    CDS_List* list = new CDS_List;
    json_parse_array_to_list(array, nullptr, list);
    int index = thelists.Add(list);
    if (index < 0) delete list;
    return index;
}

// The value for a member or element that is an object or an array: the new
// structure's index, marked. False when it could not be stored.
bool NestedValue(json_object* j, RValue* out) {
    bool isObject = json_object_is_type(j, json_type_object);
    int index = isObject ? json_parse(j) : NewListOf(j);
    if (index < 0) return false;
    *out = RValue_Real(index);
    DS_MarkValue(out, isObject ? DS_MARK_MAP : DS_MARK_LIST);
    return true;
}

bool IsContainer(json_object* j) {
    return json_object_is_type(j, json_type_object) || json_object_is_type(j, json_type_array);
}

locale_t CNumericLocale() {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool IsSpaceChar(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text as the value of the member "default" of an object: as it stands
// when it is an array, else as a string (unescaped).
std::string WrapDefault(const std::string& text, bool asIs) {
    return asIs ? "{ \"default\" : " + text + " }" : "{ \"default\" : \"" + text + "\" }";
}

// A new map of the parsed object, the tree released; -1 when it is not one.
int DecodeToNewMap(json_object* tree) {
    int index = json_parse(tree);
    json_object_put(tree);
    return index;
}

} // namespace

json_object* EncodeValue(const RValue* v) {
    EncodePath path;
    return EncodeValueOn(v, path);
}

int64_t EncodeValueCost(const RValue* v, int64_t limit) {
    DS_AutoMutex lock;
    EncodeCost cost;
    cost.limit = limit;
    CostOn(v, cost);
    return cost.bytes;
}

json_object* EncodeDSMap(CDS_Map* map) {
    DS_AutoMutex lock;
    EncodePath path;
    path.Enter(map);
    return EncodeMapOn(map, path);
}

json_object* EncodeDSList(CDS_List* list) {
    DS_AutoMutex lock;
    EncodePath path;
    path.Enter(list);
    return EncodeListOn(list, path);
}

json_object* EncodeArray(const RValue* v) {
    EncodePath path;
    return EncodeArrayOn(v, path);
}

bool DSMapToJSON(int map, char** out) {
    DS_AutoMutex lock;
    CDS_Map* found = themaps.Get(map);
    if (found == nullptr) return true;
    json_object* object = EncodeWholeMap(found, "ds_map_secure_save");
    if (object == nullptr) return false;
    std::string text = JsonText_Write(object);
    json_object_put(object);
    if (*out != nullptr) ZQ_Free(*out);
    *out = ZQStrDup(text.c_str());
    return true;
}

int JSONToDSMap(const char* text, int map) {
    if (text == nullptr) return -1;
    bool refused = false;
    json_object* tree = ParseForMaps(text, "ds_map_secure_load", &refused);
    if (tree == nullptr) return -1;
    int result = -1;
    {
        DS_AutoMutex lock;
        if (json_object_is_type(tree, json_type_object)) {
            if (map < 0) {
                result = json_parse(tree);
            } else if (CDS_Map* found = themaps.Get(map)) {
                json_parse_to_map(tree, found);
            }
        }
    }
    json_object_put(tree);
    return result;
}

int JSONToDSList(const char* text, const char* key, int list) {
    if (text == nullptr) return -1;
    bool refused = false;
    json_object* tree = ParseForMaps(text, "JSONToDSList", &refused);
    if (tree == nullptr) return -1;
    int result = -1;
    {
        DS_AutoMutex lock;
        json_object* array = tree;
        if (key != nullptr && !json_object_object_get_ex(tree, key, &array)) array = nullptr;
        if (json_object_is_type(array, json_type_array) && json_object_array_length(array) > 0) {
            if (list < 0) {
                result = NewListOf(array);
            } else if (CDS_List* found = thelists.Get(list)) {
                json_parse_array_to_list(array, nullptr, found);
            }
        }
    }
    json_object_put(tree);
    return result;
}

int json_parse(json_object* object) {
    if (!json_object_is_type(object, json_type_object)) return -1;
    DS_AutoMutex lock;
    CDS_Map* map = new CDS_Map(CDS_Map::kDefaultBuckets);
    json_parse_to_map(object, map);
    int index = themaps.Add(map);
    if (index < 0) delete map; // its nested structures go with it
    return index;
}

void json_parse_to_map(json_object* object, CDS_Map* map) {
    if (!json_object_is_type(object, json_type_object) || map == nullptr) return;
    DS_AutoMutex lock;
    json_object_iterator it = json_object_iter_begin(object);
    json_object_iterator end = json_object_iter_end(object);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        json_object* member = json_object_iter_peek_value(&it);
        if (member == nullptr) continue; // a JSON null: no entry
        RValue key = RValue_Undefined();
        ZQSetString(&key, json_object_iter_peek_name(&it));
        RValue value = RValue_Undefined();
        if (IsContainer(member)) {
            // A key already in the map keeps its value: the new structure goes.
            if (NestedValue(member, &value) && !map->Add(key, value)) DS_DestroyMarked(value);
        } else {
            json_value(member, &value);
            map->Add(key, value);
            FREE_RValue(&value);
        }
        FREE_RValue(&key);
    }
}

int json_parse_array(json_object* object, const char* key) {
    json_object* array = object;
    if (key != nullptr && !json_object_object_get_ex(object, key, &array)) return -1;
    if (!json_object_is_type(array, json_type_array)) return -1;
    DS_AutoMutex lock;
    return NewListOf(array);
}

void json_parse_array_to_list(json_object* object, const char* key, CDS_List* list) {
    json_object* array = object;
    if (key != nullptr && !json_object_object_get_ex(object, key, &array)) return;
    if (!json_object_is_type(array, json_type_array) || list == nullptr) return;
    DS_AutoMutex lock;
    size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value = RValue_Real(0); // a JSON null element is the real 0
        if (IsContainer(element)) {
            if (!NestedValue(element, &value)) continue;
            list->Add(&value);
        } else {
            if (element != nullptr) json_value(element, &value);
            list->Add(&value);
            FREE_RValue(&value);
        }
    }
}

void json_value(json_object* j, RValue* out) {
    switch (json_object_get_type(j)) {
        case json_type_null:
            FREE_RValue(out);
            *out = RValue_Undefined();
            break;
        case json_type_boolean:
            FREE_RValue(out);
            *out = RValue_Real(json_object_get_boolean(j) ? 1 : 0);
            break;
        case json_type_double:
            FREE_RValue(out);
            *out = RValue_Real(json_object_get_double(j));
            break;
        case json_type_int:
            FREE_RValue(out);
            *out = RValue_Real(static_cast<double>(json_object_get_int64(j)));
            break;
        case json_type_string: ZQCreateString(out, json_object_get_string(j)); break;
        case json_type_object:
        case json_type_array: break;
    }
}

BUILTIN(F_JsonEncode) {
    int map = ZQGetInt32(args, 0);
    ZQCreateString(&result, static_cast<const char*>(nullptr));
    DS_AutoMutex lock;
    CDS_Map* found = themaps.Get(map);
    if (found == nullptr) return; // no message: the empty string
    json_object* object = EncodeWholeMap(found, "json_encode");
    if (object == nullptr) return; // the empty string, after the error
    std::string text = JsonText_Write(object);
    json_object_put(object);
    ZQCreateString(&result, text.c_str());
}

BUILTIN(F_JsonDecode) {
    std::string text;
    const RValue& arg = args[0];
    const char* given =
        arg.Kind() == VALUE_STRING && arg.pRefString != nullptr ? arg.pRefString->Get() : nullptr;
    if (given != nullptr) {
        text = given;
    } else {
        double d = ZQGetReal(args, 0);
        char number[400];
        locale_t previous = uselocale(CNumericLocale());
        std::snprintf(number, sizeof number, "%.2f", d);
        uselocale(previous);
        text = WrapDefault(number, false);
    }
    size_t first = 0;
    while (first < text.size() && IsSpaceChar(text[first])) ++first;
    size_t last = text.size();
    while (last > first && IsSpaceChar(text[last - 1])) --last;
    bool object = last > first && text[first] == '{' && text[last - 1] == '}';
    if (!object) {
        bool array = last > first && text[first] == '[' && text[last - 1] == ']';
        text = WrapDefault(text, array);
    }
    bool refused = false;
    json_object* tree = ParseForMaps(text.c_str(), "json_decode", &refused);
    // A text refused for its size is not read again as a string.
    if (tree == nullptr && !refused)
        tree = ParseForMaps(WrapDefault(text, false).c_str(), "json_decode", &refused);
    // Only an object reaches the maps; a text like "{}x}" parses as one too.
    DS_ResultReal(result, tree != nullptr ? DecodeToNewMap(tree) : -1);
}
