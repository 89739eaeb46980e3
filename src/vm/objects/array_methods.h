// The methods of Array.prototype: access and reshaping (array_methods.cpp),
// sort and iteration (array_sort.cpp); and the callable test they share.
#pragma once

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

class ZQObjectBase;

// Array.prototype's methods and Array's isArray, in their table order, are
// JS_ArrayPrototypeMethods() and JS_ArrayConstructorMethods()
// (vm/objects/standard_objects.h).

// The callable test of the methods that take functions: an object value of
// callable kind. Real, string, undefined, int32, int64, null, bool, unset
// and other objects are not callable; any other kind raises the fatal
// "unhandled type for JS_IsCallable %d" first.
bool JS_ArrayArgumentIsCallable(const RValue& v);

BUILTIN(JS_Array_prototype_toString);
BUILTIN(JS_Array_prototype_toLocaleString);
BUILTIN(JS_Array_prototype_concat);
BUILTIN(JS_Array_prototype_join);
BUILTIN(JS_Array_prototype_pop);
BUILTIN(JS_Array_prototype_push);
BUILTIN(JS_Array_prototype_reverse);
BUILTIN(JS_Array_prototype_shift);
BUILTIN(JS_Array_prototype_slice);
BUILTIN(JS_Array_prototype_sort);
BUILTIN(JS_Array_prototype_splice);
BUILTIN(JS_Array_prototype_unshift);
BUILTIN(JS_Array_prototype_indexOf);
BUILTIN(JS_Array_prototype_lastIndexOf);
BUILTIN(JS_Array_prototype_every);
BUILTIN(JS_Array_prototype_some);
BUILTIN(JS_Array_prototype_forEach);
BUILTIN(JS_Array_prototype_map);
BUILTIN(JS_Array_prototype_filter);
BUILTIN(JS_Array_prototype_reduce);
BUILTIN(JS_Array_prototype_reduceRight);
