// Script values to JSON trees and back, and the json_encode / json_decode
// built-ins.
#include "data/json_convert.h"

json_object* EncodeValue(const RValue*) {
    return nullptr;
}
json_object* EncodeDSMap(CDS_Map*) {
    return nullptr;
}
json_object* EncodeDSList(CDS_List*) {
    return nullptr;
}
json_object* EncodeArray(const RValue*) {
    return nullptr;
}
void DSMapToJSON(int, char**) {}
int JSONToDSMap(const char*, int) {
    return -1;
}
int JSONToDSList(const char*, const char*, int) {
    return -1;
}
int json_parse(json_object*) {
    return -1;
}
void json_parse_to_map(json_object*, CDS_Map*) {}
int json_parse_array(json_object*, const char*) {
    return -1;
}
void json_parse_array_to_list(json_object*, const char*, CDS_List*) {}
void json_value(json_object*, RValue*) {}
void F_JsonEncode(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_JsonDecode(RValue&, CInstance*, CInstance*, int, RValue*) {}
