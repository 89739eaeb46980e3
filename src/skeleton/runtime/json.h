// The skeletal runtime's own small JSON reader: a tree of nodes with lookups
// of members by name (ignoring ASCII case) and defaults. Lenient where that
// is cheap: bytes 1 to 32 are white space, numbers are what strtof reads in
// the "C" locale (whatever the process locale), text after the root value is
// ignored. Nesting deeper than kJsonMaxDepth fails the parse.
#pragma once

enum {
    Json_False = 0,
    Json_True = 1,
    Json_NULL = 2,
    Json_Number = 3,
    Json_String = 4,
    Json_Array = 5,
    Json_Object = 6
};

constexpr int kJsonMaxDepth = 128;

struct Json {
    Json* next;
    Json* child;
    int type;
    int size;
    const char* valueString;
    int valueInt;
    float valueFloat;
    const char* name;
};

// The tree of a zero-terminated text, or none (the failure position then
// reads through Json_getError).
Json* Json_create(const char* text);
// Frees the node, its descendants and its following siblings.
void Json_dispose(Json* json);

Json* Json_getItem(Json* object, const char* name);
const char* Json_getString(Json* object, const char* name, const char* defaultValue);
float Json_getFloat(Json* object, const char* name, float defaultValue);
int Json_getInt(Json* object, const char* name, int defaultValue);

// The text from where the last parse failed (none when nothing failed). It
// points into the caller's text and is valid while that text lives.
const char* Json_getError();
void Json_clearError();
