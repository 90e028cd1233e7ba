/*
 * Counts log lines: at limit 1000, the 1002nd call empties the list.
 */
#include "core/loglistmodel.h"

bool CLogListModel::AddLine(int maxLines)
{
    bool bEmpty = m_LineCounter > maxLines;
    if (bEmpty)
        m_LineCounter = 0;
    ++m_LineCounter;
    return bEmpty;
}
