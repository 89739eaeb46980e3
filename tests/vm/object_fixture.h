// Script objects for the object runtime's tests: plain objects on the
// variable-name registry, prototype chains, built-in function objects
// around test natives, accessor properties, and the release of everything
// a test made, also objects the runtime made on the way (descriptors,
// wrappers), so that no test leaves registered objects behind for the
// collector's tests to find. No slot is reserved: the first names a test
// registers take slots 0 and 1, as a game's own names do.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "test_values.h"
#include "vm/exceptions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

inline constexpr uint32_t kAll = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;

inline RValue ObjectValue(ZQObjectBase* object, uint32_t flags = 0) {
    RValue v;
    v.pObj = object;
    v.flags = flags;
    v.kind = VALUE_OBJECT;
    return v;
}

inline RValue WithFlags(RValue v, uint32_t flags) {
    v.flags = flags;
    return v;
}

inline RValue UnsetValue() {
    return OfKind(VALUE_UNSET);
}

class ObjectModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (ZQObjectBase* object = g_slotObjects.Get(i)) m_before.insert(object);
        Code_Variable_Init(0, 0, 0);
        JS_ClearPendingException();
    }
    void TearDown() override {
        JS_ClearPendingException();
        for (RValue& v : m_values) FREE_RValue(&v);
        std::vector<ZQObjectBase*> made;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (ZQObjectBase* object = g_slotObjects.Get(i); object != nullptr && m_before.count(object) == 0)
                made.push_back(object);
        for (ZQObjectBase* object : made) ZQObjectBase::Free(object);
    }

    // The object runtime started with the collector on, on a global object
    // of its own (released with the test's other objects), and stopped.
    void StartRuntime() {
        g_fJSGarbageCollection = true;
        g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
        g_pScopeHead = g_pGlobal;
        INITIALIZE_JavaScript();
    }
    void StopRuntime() {
        g_pGlobal = g_pScopeHead = nullptr;
        JS_ResetRuntime();
        g_fJSGarbageCollection = false;
    }

    // A value released at the end of the test.
    RValue& Hold(RValue v) {
        m_values.push_back(v);
        return m_values.back();
    }

    ZQObjectBase* NewObject(ZQObjectBase* prototype = nullptr) {
        ZQObjectBase* object = JS_NewPlainObject();
        object->m_pPrototype = prototype;
        return object;
    }
    // A built-in function object around a native.
    ZQObjectBase* NewFunction(TObjectRoutine native) {
        auto* function = new CScriptRef(0, VALUE_UNSET);
        function->m_callCpp = native;
        function->m_className = "Function";
        JS_SetOrdinaryOperations(function);
        return function;
    }
    // Defines a data property; the value (a fresh string, say) is released
    // after the store took its own reference.
    void Define(ZQObjectBase* object, const char* name, RValue value, uint32_t flags = kAll) {
        value.flags = flags;
        EXPECT_EQ(JS_DefineOwnProperty(object, name, &value, false), JS_DEFINE_DONE) << name;
        FREE_RValue(&value);
    }
    // An accessor descriptor with the given getter and setter (null: none).
    RValue Accessor(ZQObjectBase* getter, ZQObjectBase* setter, uint32_t flags) {
        ZQObjectBase* accessor = JS_NewAccessorObject();
        ZQObjectBase* functions[2] = {getter, setter};
        for (int slot = 0; slot < 2; ++slot) {
            if (functions[slot] == nullptr) continue;
            RValue* v = accessor->GetSlotValue(slot);
            v->pObj = functions[slot];
            v->flags = 0;
            v->kind = VALUE_ACCESSOR;
        }
        return ObjectValue(accessor, flags);
    }
    // The own property's value as "kind:text" with its flags.
    std::string Own(ZQObjectBase* object, const char* name) {
        RValue v;
        JS_GetOwnProperty(object, &v, name);
        if (v.Kind() == VALUE_UNSET) return "<none>";
        return Describe(v) + "/" + std::to_string(v.flags);
    }

private:
    std::set<ZQObjectBase*> m_before;
    std::deque<RValue> m_values;
};
