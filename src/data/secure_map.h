// Secure map files: a map saved as JSON behind a tag made from the device's
// identifier, into a save-area file or a buffer, and loaded back only where
// the same tag comes out; the four ds_map_secure_* built-ins' handlers are
// declared with the other map built-ins (data/ds_map.h).
#pragma once

#include <cstddef>
#include <string>

// The record: the 80 lowercase hexadecimal characters of the tag, then the
// standard Base64 text (no line breaks) of the map's JSON text and its zero
// byte. Nothing else: no header, no terminator.
inline constexpr size_t kSecureMapTagLength = 80;

// The device identifier: the injected one when a test has set it, else
// /etc/machine-id without its line end (empty when the file cannot be read).
std::string SecureMap_DeviceId();
// Replaces the device identifier with `id` (null: the machine's again).
void SecureMap_SetDeviceId(const char* id);
// Forgets an injected identifier.
void SecureMap_Reset();

// The device's tag in a new 81-byte memory-manager block (80 characters and
// a zero; the caller frees it), or null when the identifier is empty: an
// empty identifier tags nothing, so nothing is saved and nothing loads.
char* EncryptUDID();
// True when the first 80 characters of `stored` are the device's tag. A
// stored text ending early (at a zero byte) never matches.
bool CheckEncryptedUDID(const char* stored);

// The record of map `map` ("{ }" for an index that names no map), or an
// empty text when the device has no tag or the map's JSON would pass the
// allocation bound of built-ins (reported).
std::string SecureMap_Record(int map);
// A new map from a record of `length` bytes, or -1: a record shorter than
// its tag, a tag of another device, and a body that is not a JSON object all
// give -1 and make nothing.
int SecureMap_LoadRecord(const char* record, size_t length);
