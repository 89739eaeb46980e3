// The object runtime started for a test as a game whose header sets the
// collector flag starts it: a global object of its own as the scope head,
// then every standard object. The fixture that calls these releases the
// objects the test made, the global one too.
#pragma once

#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/variables.h"
#include "vm/standard_objects.h"

inline void StartScriptRuntime() {
    g_fJSGarbageCollection = true;
    g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    g_pScopeHead = g_pGlobal;
    INITIALIZE_JavaScript();
}

inline void StopScriptRuntime() {
    g_pGlobal = g_pScopeHead = nullptr;
    JS_ResetRuntime();
    g_fJSGarbageCollection = false;
}
