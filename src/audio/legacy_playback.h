// What the legacy playback slots and the music player offer the sound
// hardware and the audio system's start and end (audio/legacy_sound.h has
// what the assets and built-ins call).
#pragma once

#include <string>

struct LegacySoundRecord;

// The sound of a slot, or null (a music slot, one whose image could not be
// loaded, or an index that is no slot).
LegacySoundRecord* SND_Sound(int slot);
// Every slot's sound released from the mixer (its sources and buffer
// deleted); the slots stay, without sounds. Runs before the mixer closes.
void SND_ReleaseSounds();
// No slots (a new start of the audio system).
void SND_ClearSlots();

// Music names are kept to what the 256-byte music name holds: 255 bytes, cut
// at a whole UTF-8 character.
inline constexpr size_t kMusicNameMax = 255;
std::string LegacyMusic_BoundedName(const char* name);
// No music, the music fade and volume back to 1.
void LegacyMusic_Reset();
// The music started last ("" when none), as the player was asked for it.
const char* LegacyMusic_Name();
// The music volume the fades move.
float LegacyMusic_Volume();
