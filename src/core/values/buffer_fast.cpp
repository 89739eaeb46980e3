// The fast buffer: unsigned bytes only, read back as reals, at the position
// or at an absolute offset. No alignment, growth or wrap, and the used size
// stays as it was; every range operation is the ordinary buffer's, with the
// buffer treated as fixed.
#include "core/values/buffer.h"

#include "core/values/arguments.h"

int Buffer_Fast::Write(eBuffer_Type type, RValue* value) {
    if (type != eBuffer_U8) return -4;
    if (m_Tell < 0 || m_Tell >= m_Size) return -2;
    m_pData[m_Tell++] = static_cast<unsigned char>(ZQGetInt32(value, 0));
    return 0;
}

int Buffer_Fast::Read(eBuffer_Type type, RValue* out) {
    FREE_RValue(out);
    *out = RValue_Real(0.0);
    if (type != eBuffer_U8) return -4;
    if (m_Tell < 0 || m_Tell >= m_Size) return -2;
    out->val = m_pData[m_Tell++];
    return 0;
}

void Buffer_Fast::Peek(int offset, eBuffer_Type type, RValue* out) {
    FREE_RValue(out);
    *out = RValue_Real(0.0);
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size) out->val = m_pData[offset];
}

void Buffer_Fast::Poke(int offset, eBuffer_Type type, RValue* value) {
    if (type == eBuffer_U8 && offset >= 0 && offset < m_Size)
        m_pData[offset] = static_cast<unsigned char>(ZQGetInt32(value, 0));
}
