// Property-name iteration and the for-in hooks.
//
// Order is observable by scripts: own names come in the order of the
// variable map's entry table, then element indices ascending, then each
// prototype's names in the same way.
#include "vm/objects/property_iterator.h"

#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/str_builder.h"
#include "core/values/variable_names.h"
#include "vm/exceptions.h"
#include "vm/objects/conversions.h"
#include "vm/objects/garbage_collector.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

// Prototype levels an enumeration follows: each level is one nested call of
// Next, so a chain (or a cycle) longer than this ends the enumeration there.
constexpr int kMaxPrototypeDepth = 1000;

constexpr char kUnknownName[] = "<unknown variable>";

RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

RValue* PeekSlot(ZQObjectBase* object, int slot) {
    if (slot < 0) return nullptr;
    if (object->m_slots != nullptr) return slot < object->m_slotCount ? &object->m_slots[slot] : nullptr;
    if (object->m_pVarMap == nullptr) return nullptr;
    RValue** cell = object->m_pVarMap->Find(slot);
    return cell != nullptr ? *cell : nullptr;
}

ZQObjectBase* ElementStore(ZQObjectBase* object) {
    ZQObjectBase* store = JS_HiddenObject(object, OBJECT_HIDDEN_ELEMENTS);
    return store != nullptr && store->m_slotCount >= 1 ? store : nullptr;
}

// The name of a member slot: members are registered as instance variable
// names (Code_Variable_FindAlloc_Slot_From_Name), whose store names every
// slot it gave out; the id lookup serves the rest.
const char* SlotName(int slot) {
    if (const char* name = g_VarNamesInstance.Get(slot)) return name;
    return Code_Variable_Find_Name(nullptr, VARIABLE_SCOPE_INSTANCE, VARIABLE_ID_BASE + slot);
}

} // namespace

ZQObject_PropertyNameIterator::ZQObject_PropertyNameIterator(ZQObjectBase* object, int attributeMask)
    : m_object(object), m_pinned(Collector_Pin(object)), m_attributeMask(attributeMask) {
    if (object != nullptr && object->m_pVarMap != nullptr) m_state = kStateMap;
}

ZQObject_PropertyNameIterator::~ZQObject_PropertyNameIterator() {
    delete m_child;
    if (m_pinned) Collector_Unpin(m_object);
}

bool ZQObject_PropertyNameIterator::NextOwn(const char** name, RValue* value) {
    if (m_state == kStateMap) {
        const ZQVarMap* map = m_object->m_pVarMap;
        const uint32_t capacity = map != nullptr ? map->Capacity() : 0;
        while (static_cast<uint32_t>(m_index) < capacity) {
            const auto& element = map->Slots()[m_index++];
            if (element.hash == 0) continue;
            *name = SlotName(element.key);
            RValue_CopyBits(value, element.value);
            return true;
        }
        // The element store is kept apart from the variables: it is looked
        // for itself.
        m_state = ElementStore(m_object) != nullptr ? kStateElements : kStateDone;
        m_index = 0;
        return false;
    }
    if (m_state == kStateElements) {
        ZQObjectBase* store = ElementStore(m_object);
        if (store != nullptr && m_index < store->m_slotCount) {
            const int index = m_index++;
            std::snprintf(m_indexName, sizeof m_indexName, "%d", index);
            *name = m_indexName;
            const RValue* element = PeekSlot(store, index);
            *value = element != nullptr ? *element : Unset();
            return true;
        }
        m_state = kStateDone;
    }
    return false;
}

bool ZQObject_PropertyNameIterator::Admit(const char* name, const RValue& value) const {
    if (name == nullptr || std::strcmp(name, kUnknownName) == 0) return false;
    if (!m_includeInternal && name[0] == '[' && name[1] == '[' && name[2] != '\0') return false;
    if (value.Kind() == VALUE_UNSET) return false;
    if (m_attributeMask == 1 && (value.flags & RVALUE_FLAG_ENUMERABLE) == 0) return false;
    if (m_origin == nullptr) return true;
    // A prototype's name counts only when nothing nearer the origin hides it
    // behind a different value.
    RValue nearest;
    RValue here;
    JS_GetProperty(m_origin, &nearest, name);
    JS_GetProperty(m_object, &here, name);
    return nearest.Kind() != VALUE_UNSET && here.Kind() != VALUE_UNSET && nearest.kind == here.kind &&
           nearest.v64 == here.v64;
}

bool ZQObject_PropertyNameIterator::Next(RValue* out, RValue* valueOut) {
    while (m_state != kStateDone) {
        const char* name = nullptr;
        RValue value;
        if (!NextOwn(&name, &value)) continue;
        if (!Admit(name, value)) continue;
        ZQCreateString(out, name);
        if (valueOut != nullptr) *valueOut = value;
        return true;
    }
    if (!m_followPrototypes) return false;
    if (m_child == nullptr) {
        ZQObjectBase* prototype = m_object != nullptr ? m_object->m_pPrototype : nullptr;
        if (prototype == nullptr || m_depth >= kMaxPrototypeDepth) {
            m_followPrototypes = false;
            return false;
        }
        m_child = new ZQObject_PropertyNameIterator(prototype, m_attributeMask);
        m_child->m_followPrototypes = true;
        m_child->m_includeInternal = m_includeInternal;
        m_child->m_origin = m_origin != nullptr ? m_origin : m_object;
        m_child->m_depth = m_depth + 1;
    }
    if (m_child->Next(out, valueOut)) return true;
    delete m_child;
    m_child = nullptr;
    m_followPrototypes = false;
    return false;
}

// ---------------------------------------------------------------------------
// for-in hooks. The iterator value (kind iterator) owns a heap iterator that
// "@@ForInIteratorDelete@@" frees; the loop calls it on every way out.

namespace {

constexpr char kStackImbalance[] =
    "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";

void SetUndefined(RValue& v) {
    FREE_RValue(&v);
}

} // namespace

BUILTIN(F_JSForInIterator) {
    SetUndefined(result);
    if (argc < 1) return;
    const uint32_t kind = args[0].Kind();
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return;
    RValue object = Unset();
    if (F_JS_ToObject(object, args[0]) != JS_CONVERT_DONE || object.Kind() != VALUE_OBJECT) {
        FREE_RValue(&object);
        JSThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    auto* iterator = new ZQObject_PropertyNameIterator(object.pObj, 1);
    iterator->m_followPrototypes = true;
    FREE_RValue(&object);
    result.ptr = iterator;
    result.flags = 0;
    result.kind = VALUE_ITERATOR;
}

BUILTIN(F_JSForInIteratorGetNext) {
    SetUndefined(result);
    if (argc < 1 || args[0].Kind() != VALUE_ITERATOR || args[0].ptr == nullptr) {
        ZQError(kStackImbalance);
        return;
    }
    auto* iterator = static_cast<ZQObject_PropertyNameIterator*>(args[0].ptr);
    if (!iterator->Next(&result)) SetUndefined(result);
}

BUILTIN(F_JSForInIteratorDelete) {
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED) return;
    if (args[0].Kind() != VALUE_ITERATOR) {
        ZQError(kStackImbalance);
        return;
    }
    delete static_cast<ZQObject_PropertyNameIterator*>(args[0].ptr);
    args[0].ptr = nullptr;
    args[0].kind = VALUE_UNDEFINED;
}

char* ObjectBaseToString(ZQObjectBase* object) {
    ZQStrBuilder text;
    if (object != nullptr) {
        ZQObject_PropertyNameIterator iterator(object, 0);
        iterator.m_includeInternal = true;
        RValue name = Unset();
        RValue value;
        while (iterator.Next(&name, &value)) text << name.pRefString->Get() << " = " << value << "\n";
        FREE_RValue(&name);
    }
    return ZQStrDup(text.c_str());
}
