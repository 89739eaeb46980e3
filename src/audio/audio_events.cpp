// Posting the sound system's asynchronous results (see audio_events.h).
#include "audio/audio_events.h"

#include "world/step/async_events.h"

void Audio_PostMapEvent(int map, int subtype, int buffer) {
    if (buffer >= 0)
        CreateAsynEventWithDSMapAndBuffer(map, buffer, subtype);
    else
        CreateAsynEventWithDSMap(map, subtype);
}
