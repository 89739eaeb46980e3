// The platform's services that other code asks for by name: the device and
// locale facts, the GUI conversion of raw pointer positions, the script
// callback queue and the OS pause latch, URL opening and the file panels'
// filter strings, and the digest texts behind the hashing built-ins.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RValue;

// Paths the platform builds (save-area and bundle paths, player games): a
// longer one is refused, never cut.
inline constexpr int kPlatformPathMax = 4096;

// ---- device and OS facts

// The drawable's size in pixels.
int GetBrowserWidthM();
int GetBrowserHeightM();
// The user's language (two characters) and region, read once and kept.
const char* GetLanguageString();
const char* GetRegionString();
// Splits a locale text ("fr_CA.UTF-8") into language and region; "C",
// "POSIX" and none give both empty.
void Platform_ParseLocale(const char* text, std::string& language, std::string& region);
// Screen resolution in dots per inch; 0 without a window.
float GetDPIX();
float GetDPIY();
// An interface other than loopback is up and has an address.
bool GetIsNetworkConnected();
// The device identifier: 40 lower-case hexadecimal digits, never empty.
// Stores a new memory-manager copy through `out`; the caller frees it.
void ZQUDID(char** out);
// The identifier of a hardware-address (or other) text: its SHA-1 text.
std::string UDID_OfText(const std::string& text);
// The first hardware address of an interface other than loopback, as
// "%02X:%02X:%02X:%02X:%02X:%02X", or empty.
std::string UDID_MacAddress();

// ---- GUI and pointer devices

// Window pixels to GUI units through the GUI transform, unrounded.
void ConvertRawToGUI(float x, float y, float* gx, float* gy);
// The window position of pointer device 0 to 9, else 0.
int GetRawMouseX(int device);
int GetRawMouseY(int device);

// ---- script callbacks and the pause latch

// Queues script `script` with `argc` arguments to run in the next
// asynchronous pass; any thread.
void VTLCallback(int script, int argc, const RValue* args);
// Appends one raw entry as it stands (tests build damaged queues with it).
void VTLCallback_PushEntryForTest(const RValue* entry);
// Runs every queued call (the asynchronous pass's hook).
void Platform_ProcessVTLCallbacks();
// The window lost the focus: the next step reports the pause.
void RaiseOSPauseEvent();
// Drops the queue and the pause flags (Runtime_ResetAll).
void PlatformServices_Reset();

// ---- URLs and file panels

// Opens a URL in the user's default handler; always 0. The opener is
// replaceable so tests start no browser (null: SDL's again).
int OpenURL(const char* url);
using UrlOpener = void (*)(const char* url);
void Platform_SetUrlOpener(UrlOpener opener);
// The pieces of a text between separators (an empty text is one empty piece).
std::vector<std::string> Platform_SplitText(const std::string& text, char separator);
// The extensions a panel filter allows ("Images|*.png;*.jpg" gives png, jpg).
std::vector<std::string> parseFilterString(const char* filter);

// ---- digests as scripts see them

std::string MD5_Text(const void* bytes, size_t length);
std::string SHA1_Text(const void* bytes, size_t length);
// The digest of a save-area (first) or bundle file, or empty when the file
// is in neither place.
std::string MD5_FileText(const char* name);
std::string SHA1_FileText(const char* name);
