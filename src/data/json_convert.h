// The bridge between script values and JSON: maps, lists and values encoded
// into json-c trees, JSON text decoded into new maps and lists, and the
// json_encode / json_decode built-ins (registered by the file built-ins).
#pragma once

#include <cstdint>

#include "data/ds_tables.h"

struct json_object;

// A new JSON value for a script value (null, that is absent, for kinds JSON
// has no form for). A marked value encodes the map or list it names in place;
// a structure met again while it is being encoded (one that holds itself,
// directly or through others) is cut: it encodes as null there. Takes the
// data-structure lock.
json_object* EncodeValue(const RValue* v);
// What EncodeValue's tree would take, in bytes, counted without building it
// and only until it passes `limit` (a map or list named from several places
// counts at each; a script object as one node).
int64_t EncodeValueCost(const RValue* v, int64_t limit);
// A new JSON object for a map, members in the map's iteration order.
json_object* EncodeDSMap(CDS_Map* map);
// A new JSON array of a list's elements in order.
json_object* EncodeDSList(CDS_List* list);
// A new JSON array of every element of an array value, row after row.
json_object* EncodeArray(const RValue* v);

// When a map has that index: *out (freed first when not null) receives a new
// memory-manager copy of the map's JSON text. Otherwise *out is untouched.
// False, *out untouched, after reporting a map whose JSON tree would pass
// the allocation bound of built-ins (a map or list named from several places
// is encoded at each).
bool DSMapToJSON(int map, char** out);
// Parses text. map < 0: a new map of the JSON object, whose index is
// returned. map >= 0: the members are added to that map and -1 returned.
// -1 when the text does not parse or its root is not an object.
int JSONToDSMap(const char* text, int map);
// Parses text and takes the array that is the root object's member key:
// list < 0 gives a new list of its elements (its index returned); list >= 0
// appends them to that list and returns -1. -1 when the text does not parse
// or the member is not an array with at least one element.
int JSONToDSList(const char* text, const char* key, int list);

// Tree to maps and lists, under the lock. json_parse makes a new map of an
// object (-1 when object is not a JSON object); json_parse_to_map adds its
// members to map (a key already there keeps its value); json_parse_array
// makes a new list of the array that is member key of object (object itself
// when key is null); json_parse_array_to_list appends to list.
int json_parse(json_object* object);
void json_parse_to_map(json_object* object, CDS_Map* map);
int json_parse_array(json_object* object, const char* key);
void json_parse_array_to_list(json_object* object, const char* key, CDS_List* list);
// Scalars: boolean as 1 or 0, a number as the real, a string as a new string;
// null (or a JSON null) gives undefined; objects and arrays leave out as it was.
void json_value(json_object* j, RValue* out);

// json_encode(map): the map's JSON text, or the empty string when no map has
// the index. json_decode(text): the index of a new map of the decoded text
// (texts that are not objects are wrapped under the key "default"), or -1.
BUILTIN(F_JsonEncode);
BUILTIN(F_JsonDecode);
