// Listing the names of an object's properties: the iterator behind for-in,
// the Object built-ins that list or change every property, JSON output and
// the debugger's object dump; the for-in hooks; and ObjectBaseToString.
#pragma once

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

class ZQObjectBase;

// Lists own names in the order of the object's variable map entry table,
// then the indices of its element store (a hidden field), then, when following
// prototypes, the names of each prototype that the objects nearer the start
// do not shadow with a different value. Skipped: names of unset values,
// names beginning with "[[" (unless internal names are asked for) and, with
// attribute mask 1, properties that are not enumerable.
//
// The iterator holds a plain pointer to its object (for-in's may be a
// wrapper of a primitive that nothing else holds). While the collector is
// on it pins the object (garbage_collector.h) from its making to its end,
// so no collection meanwhile releases it.
class ZQObject_PropertyNameIterator {
public:
    // Attribute mask 0: every property; 1: only enumerable ones.
    ZQObject_PropertyNameIterator(ZQObjectBase* object, int attributeMask);
    ~ZQObject_PropertyNameIterator();
    ZQObject_PropertyNameIterator(const ZQObject_PropertyNameIterator&) = delete;
    ZQObject_PropertyNameIterator& operator=(const ZQObject_PropertyNameIterator&) = delete;

    // `out` (released first) becomes the next name as a new string, and
    // `value`, when given, a plain copy of its value (never freed); false
    // when the enumeration is over.
    bool Next(RValue* out, RValue* value = nullptr);

    bool m_followPrototypes = false;
    bool m_includeInternal = false;

private:
    enum : int { kStateMap = 0, kStateElements = 1, kStateDone = 2 };

    // The next own entry: its name (in `name`, valid until the next call)
    // and a plain copy of its value. False when the current state has no
    // more entries (the state has then moved on).
    bool NextOwn(const char** name, RValue* value);
    bool Admit(const char* name, const RValue& value) const;

    ZQObjectBase* m_object;
    bool m_pinned = false;
    int m_state = kStateDone;
    int m_index = 0;
    int m_attributeMask;
    int m_depth = 0;                  // prototypes between this and the origin
    ZQObjectBase* m_origin = nullptr; // where the enumeration started, for prototypes
    ZQObject_PropertyNameIterator* m_child = nullptr;
    char m_indexName[16] = {};
};

// The for-in hooks ("@@ForInIterator@@", "@@ForInIteratorGetNext@@",
// "@@ForInIteratorDelete@@"), registered with the runtime's other hooks.
BUILTIN(F_JSForInIterator);
BUILTIN(F_JSForInIteratorGetNext);
BUILTIN(F_JSForInIteratorDelete);

// One line "name = value" per own property, internal names included; a new
// memory-manager block (free it with ZQ_Free), null when out of memory.
char* ObjectBaseToString(ZQObjectBase* object);
