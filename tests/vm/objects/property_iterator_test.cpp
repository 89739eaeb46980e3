// Property-name iteration: map order, element indices, the enumerable mask,
// "[[" names, prototypes and shadowing; the for-in hooks; ObjectBaseToString.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "error_capture.h"
#include "object_fixture.h"
#include "vm/objects/property_iterator.h"

namespace {

using PropertyIteratorTest = ObjectModelTest;

// Drains the iterator into text names. The last name is freed once after the loop, so the loop
// frees none of the names it keeps.
std::vector<std::string> Names(ZQObject_PropertyNameIterator& iterator) {
    std::vector<std::string> names;
    RValue name = UnsetValue();
    while (iterator.Next(&name)) names.push_back(TextOf(name));
    FREE_RValue(&name);
    return names;
}

// The names a for-in loop gives, through the three hooks.
std::vector<std::string> ForIn(RValue subject) {
    std::vector<std::string> names;
    RValue iterator = RValue_Undefined();
    // Makes an iterator over `subject` into `iterator`, the same way a for-in loop starts.
    F_JSForInIterator(iterator, nullptr, nullptr, 1, &subject);
    // An undefined iterator means the loop body never runs.
    for (int guard = 0; guard < 1000 && iterator.Kind() == VALUE_ITERATOR; ++guard) {
        RValue name = RValue_Undefined();
        F_JSForInIteratorGetNext(name, nullptr, nullptr, 1, &iterator);
        // Any result that is not a string ends the loop.
        if (name.Kind() != VALUE_STRING) break;
        names.push_back(TextOf(name));
        FREE_RValue(&name);
    }
    RValue ignored = RValue_Undefined();
    // Releases the iterator as the loop's exit would.
    F_JSForInIteratorDelete(ignored, nullptr, nullptr, 1, &iterator);
    return names;
}

// The names of the object's variable map in entry-table order.
std::vector<std::string> MapOrder(ZQObjectBase* object, const std::vector<std::string>& among) {
    std::vector<std::string> order;
    const ZQVarMap* map = object->m_pVarMap;
    // Walks the table slot by slot and skips empty entries, those with hash 0. Each occupied key
    // is matched against the slot each candidate name resolves to.
    for (uint32_t i = 0; i < map->Capacity(); ++i) {
        const auto& element = map->Slots()[i];
        if (element.hash == 0) continue;
        for (const std::string& name : among)
            if (Code_Variable_Find_Slot_From_Name(object, name.c_str()) == element.key) order.push_back(name);
    }
    return order;
}

// Expected: "a" and "shadow" in map order, then "c". "b" is dropped because the own non-enumerable
// b hides the prototype's enumerable b, and "shadow" appears once.
TEST_F(PropertyIteratorTest, ForInListsEnumerableOwnThenUnshadowedInherited) {
    ZQObjectBase* prototype = NewObject();
    ZQObjectBase* object = NewObject(prototype);
    Define(object, "a", Real(1));
    Define(object, "b", Real(2), RVALUE_FLAG_WRITABLE); // not enumerable
    Define(object, "[[PrimitiveValue]]", Real(3));
    Define(object, "shadow", Real(4));
    Define(prototype, "c", Real(5));
    Define(prototype, "shadow", Real(6)); // hidden by the object's own, different value
    Define(prototype, "b", Real(7));      // hidden by the object's non-enumerable b
    std::vector<std::string> expected = MapOrder(object, {"a", "shadow"});
    expected.push_back("c");
    EXPECT_EQ(ForIn(ObjectValue(object)), expected);
}

TEST_F(PropertyIteratorTest, OwnNamesFollowTheMapOrder) {
    ZQObjectBase* object = NewObject();
    const std::vector<std::string> names = {"k1", "zeta", "alpha", "m", "k2", "beta", "q", "k3", "omega"};
    for (const std::string& name : names) Define(object, name.c_str(), Real(1));
    // Mask 1 keeps enumerable names only. Own names come out in the variable map's table order,
    // not the order they were defined.
    ZQObject_PropertyNameIterator iterator(object, 1);
    EXPECT_EQ(Names(iterator), MapOrder(object, names));
}

TEST_F(PropertyIteratorTest, MasksAndInternalNames) {
    ZQObjectBase* prototype = NewObject();
    ZQObjectBase* object = NewObject(prototype);
    Define(object, "hidden", Real(1), 0);
    Define(object, "[[Internal]]", Real(2), 0);
    Define(object, "[[", Real(3)); // two bytes: not an internal name
    Define(prototype, "inherited", Real(4));
    // A slot whose kind is unset is not listed under any mask.
    RValue* unset = object->FindOrAllocValue("never");
    unset->kind = VALUE_UNSET;

    // Mask 0 includes non-enumerable names. Names that begin with "[[" and are longer than two
    // bytes are left out unless m_includeInternal is set.
    ZQObject_PropertyNameIterator everything(object, 0);
    std::vector<std::string> all = Names(everything);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"[[", "hidden"}));

    ZQObject_PropertyNameIterator internal(object, 0);
    internal.m_includeInternal = true;
    std::vector<std::string> withInternal = Names(internal);
    std::sort(withInternal.begin(), withInternal.end());
    EXPECT_EQ(withInternal, (std::vector<std::string>{"[[", "[[Internal]]", "hidden"}));

    ZQObject_PropertyNameIterator enumerable(object, 1);
    // With prototypes followed and mask 1, "hidden" is dropped and the prototype's "inherited" is
    // added.
    enumerable.m_followPrototypes = true;
    EXPECT_EQ(Names(enumerable), (std::vector<std::string>{"[[", "inherited"}));
}

TEST_F(PropertyIteratorTest, ArraysGiveEnumerableElementsAfterTheirProperties) {
    ZQObjectBase* array = NewObject();
    array->m_className = "Array";
    ZQObjectBase* store = ZQObjectBase::Alloc(4, VALUE_UNDEFINED, false);
    // Element 1 has flags 6, so it lacks the enumerable bit and is skipped. "length" is also 6 and
    // does not appear.
    const uint32_t flags[4] = {kAll, 6, kAll, kAll}; // a literal's elements are enumerable, a write's not
    for (int i = 0; i < 4; ++i) *store->GetSlotValue(i) = WithFlags(Real(i), flags[i]);
    array->m_pHidden[OBJECT_HIDDEN_ELEMENTS] = store;
    Define(array, "length", Real(4), 6);
    Define(array, "tag", Real(1));
    // Own properties come first, then the enumerable element indices in order.
    EXPECT_EQ(ForIn(ObjectValue(array)), (std::vector<std::string>{"tag", "0", "2", "3"}));
}

TEST_F(PropertyIteratorTest, ForInOverNothingAndOverPrimitives) {
    EXPECT_TRUE(ForIn(OfKind(VALUE_UNDEFINED)).empty());
    EXPECT_TRUE(ForIn(OfKind(VALUE_NULL)).empty());
    // A number becomes a wrapper whose only own name is internal.
    EXPECT_TRUE(ForIn(Real(3)).empty());
    EXPECT_FALSE(g_fDoExceptionUnwind);
}

TEST_F(PropertyIteratorTest, HooksRefuseValuesThatAreNotIterators) {
    // ErrorCapture counts the errors the hooks report.
    ErrorCapture errors;
    RValue notIterator = Real(1);
    RValue result = RValue_Undefined();
    F_JSForInIteratorGetNext(result, nullptr, nullptr, 1, &notIterator);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    F_JSForInIteratorDelete(result, nullptr, nullptr, 1, &notIterator);
    // GetNext and Delete each report one error for a value that is not an iterator.
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_NE(errors.LastMessage().find("For-in loop stack inbalance"), std::string::npos);
    RValue undefined = RValue_Undefined();
    // An undefined iterator, as in a loop that never ran, is released without an error.
    F_JSForInIteratorDelete(result, nullptr, nullptr, 1, &undefined); // nothing to free
    EXPECT_EQ(errors.Count(), 2);
}

TEST_F(PropertyIteratorTest, ObjectBaseToStringListsEveryOwnProperty) {
    ZQObjectBase* object = NewObject();
    Define(object, "n", Real(2), 0);
    Define(object, "[[Inner]]", Str("t"));
    // ObjectBaseToString writes one "name = value" line per own property, non-enumerable and
    // internal names included. The caller frees the text with ZQ_Free.
    char* text = ObjectBaseToString(object);
    ASSERT_NE(text, nullptr);
    std::string listed = text;
    ZQ_Free(text);
    EXPECT_NE(listed.find("n = 2\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("[[Inner]] = t\n"), std::string::npos) << listed;
}

} // namespace
