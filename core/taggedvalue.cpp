#include "core/taggedvalue.h"

#include "core/archive.h"

void TaggedValue::Write(CArchive& ar) const
{
    ar.WriteInt(m_Kind);
    ar.WriteInt(m_Tag);
    switch (m_Kind) {
    case KIND_INT: ar.WriteInt(m_Int); break;
    case KIND_DOUBLE: ar.WriteDouble(m_Double); break;
    case KIND_TEXT: ar.WriteString(m_Text); break;
    case KIND_FLAG: ar.WriteBool(m_bFlag); break;
    default: break;
    }
}

void TaggedValue::Read(CArchive& ar)
{
    m_Kind = ar.ReadInt();
    m_Tag = ar.ReadInt();
    switch (m_Kind) {
    case KIND_INT: m_Int = ar.ReadInt(); break;
    case KIND_DOUBLE: m_Double = ar.ReadDouble(); break;
    case KIND_TEXT: m_Text = ar.ReadString(); break;
    case KIND_FLAG: m_bFlag = ar.ReadBool(); break;
    default: break;
    }
}

int TaggedValueBlock::FindTag(int tag) const
{
    for (int i = m_Begin; i <= m_End; ++i)
        if ((*m_pList)[i].m_Tag == tag)
            return i;
    return -1;
}
