// An event handler as the data file gives it: loading its code entry, and
// freeing it. Running handlers and dispatching events is the lifecycle's
// (world/lifecycle/event.cpp).
#include "model/objects/event.h"

#include "core/base/game_image.h"
#include "core/values/code.h"

CEvent::~CEvent() {
    delete m_pCode;
}

// Handler data: {action count (not read), offset of the action record}; the
// code index is the word at byte 32 of the action record. A handler without
// an action record is defined and runs nothing.
bool CEvent::LoadFromChunk(ImageReader& handler) {
    handler.U32();
    const uint32_t actionOffset = handler.U32();
    int32_t codeIndex = -1;
    if (actionOffset != 0) {
        ImageReader action = handler.At(actionOffset);
        action.Skip(32);
        const size_t at = action.Position();
        codeIndex = action.S32();
        Code_CheckIndex(action, codeIndex, at, "an action");
    }
    delete m_pCode;
    m_pCode = nullptr;
    m_defined = true;
    if (actionOffset != 0) m_pCode = new CCode(codeIndex, false);
    return true;
}
