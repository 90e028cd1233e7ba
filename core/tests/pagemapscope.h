#pragma once
// Groups built by a test go to the drawing pane's page map (not the program's save list) and are dropped
// afterwards, so that no parameter item outlives the objects of the test.
#include "core/propertie.h"

class CPageMapScope {
public:
    CPageMapScope() : m_bOld(g_DrawPropertieMap.IsCollectMode()) { g_DrawPropertieMap.SetCollectMode(false); }
    ~CPageMapScope()
    {
        g_DrawPropertieMap.DeleteMapItems();
        g_DrawPropertieMap.SetCollectMode(m_bOld);
    }
    CPageMapScope(const CPageMapScope&) = delete;
    CPageMapScope& operator=(const CPageMapScope&) = delete;

private:
    bool m_bOld;
};
