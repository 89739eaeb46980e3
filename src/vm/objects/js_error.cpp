// Error objects. Whatever their kind, error objects have the class "Error";
// their prototypes have the class "[[Error]]", so Error.prototype.toString
// refuses to run on a prototype itself.
#include "vm/objects/js_error.h"

#include <string>

#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "vm/exceptions.h"
#include "vm/objects/builtin_values.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

// ToString of the property's value ([[Get]], getters called); false when a
// getter or the conversion left an exception pending.
bool PropertyText(ZQObjectBase* object, const char* name, std::string* out) {
    // The value starts unset; a property that is missing comes back unset and is converted as
    // undefined.
    RValue value = JS_UnsetValue();
    // An exception from a getter leaves it pending, and the caller returns without a result.
    if (F_JS_Object_Get(object, &value, name) == JS_CONVERT_EXCEPTION) {
        FREE_RValue(&value);
        return false;
    }
    if (value.Kind() == VALUE_UNSET) value = RValue_Undefined();
    RValue text = JS_UnsetValue();
    int status = F_JS_ToString(text, value);
    FREE_RValue(&value);
    // The output is written only when the conversion produced a real string. Otherwise it keeps
    // what it held, which for the toString caller is empty.
    if (status == JS_CONVERT_DONE && text.Kind() == VALUE_STRING && text.pRefString != nullptr &&
        text.pRefString->Get() != nullptr)
        *out = text.pRefString->Get();
    FREE_RValue(&text);
    // A conversion that fails without raising an exception of its own is turned into a TypeError
    // here, so every false return leaves an exception pending.
    if (status == JS_CONVERT_FAILED) JSThrowTypeError("NoMessage");
    return status == JS_CONVERT_DONE;
}

} // namespace

// Every kind gets the class "Error", and a null message becomes "". The prototype may be null
// after JS_ResetRuntime, in which case the error has none and no link is reported.
ZQObjectBase* JS_NewErrorObject(const char* name, ZQObjectBase* prototype, const char* message) {
    ZQObjectBase* error = JS_NewPlainObject();
    if (error == nullptr) return nullptr;
    error->m_className = "Error";
    error->m_pPrototype = prototype;
    if (prototype != nullptr) DeterminePotentialRoot(error, prototype);
    error->Add("message", message != nullptr ? message : "", 0);
    error->Add("name", name, 0);
    // The hidden object: one whose "constructor" is the error itself.
    if (ZQObjectBase* holder = JS_NewPlainObject()) {
        holder->Add("constructor", error, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
        JS_SetHiddenObject(error, OBJECT_HIDDEN_PROTOTYPE, holder);
    }
    return error;
}

void NativeErrorCall(const char* name, ZQObjectBase* prototype, RValue& result, CInstance* self,
                     CInstance* other, int argc, RValue* args) {
    (void)self;
    (void)other;
    // A call with no arguments gets the empty message; otherwise the first argument is read as a
    // string.
    const char* message = argc >= 1 ? ZQGetString(args, 0) : "";
    if (ZQObjectBase* error = JS_NewErrorObject(name, prototype, message)) JS_ResultObject(result, error);
}

BUILTIN(F_JSErrorCall) {
    // The seven native kinds differ only in the name they give and the prototype pointer they
    // pass.
    NativeErrorCall("Error", JS_Standard_Builtin_Error_Prototype, result, self, other, argc, args);
}

BUILTIN(F_JSEvalErrorCall) {
    NativeErrorCall("EvalError", JS_Standard_Builtin_EvalError_Prototype, result, self, other, argc, args);
}

BUILTIN(F_JSRangeErrorCall) {
    NativeErrorCall("RangeError", JS_Standard_Builtin_RangeError_Prototype, result, self, other, argc, args);
}

BUILTIN(F_JSReferenceErrorCall) {
    NativeErrorCall("ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, result, self, other, argc,
                    args);
}

BUILTIN(F_JSSyntaxErrorCall) {
    NativeErrorCall("SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, result, self, other, argc,
                    args);
}

BUILTIN(F_JSTypeErrorCall) {
    NativeErrorCall("TypeError", JS_Standard_Builtin_TypeError_Prototype, result, self, other, argc, args);
}

BUILTIN(F_JSURIErrorCall) {
    NativeErrorCall("URIError", JS_Standard_Builtin_URIError_Prototype, result, self, other, argc, args);
}

BUILTIN(JS_Error_prototype_toString) {
    ZQObjectBase* object = JS_SelfObject(self);
    // Prototypes carry the class "[[Error]]", so calling this on Error.prototype itself throws a
    // TypeError.
    if (!JS_HasClass(object, "Error")) {
        JSThrowTypeError("NoMessage");
        return;
    }
    std::string name;
    std::string message;
    // If either read leaves an exception pending, it returns with the result untouched.
    if (!PropertyText(object, "name", &name) || !PropertyText(object, "message", &message)) return;
    // For example, name "TypeError" with message "bad" gives "TypeError: bad"; with an empty
    // message it gives "TypeError"; with an empty name it gives the message alone; with both empty
    // it gives "".
    std::string text = !name.empty() && !message.empty() ? name + ": " + message
                       : !name.empty()                   ? name
                                                         : message;
    ZQCreateString(&result, text.c_str());
}
