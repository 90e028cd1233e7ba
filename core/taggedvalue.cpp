#include "core/taggedvalue.h"

int TaggedValueBlock::FindTag(int tag) const
{
    for (int i = m_Begin; i <= m_End; ++i)
        if ((*m_pList)[i].m_Tag == tag)
            return i;
    return -1;
}
