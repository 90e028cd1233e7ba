#pragma once
// Groups built by a test go to a pane's page map (not the program's save list) and are dropped afterwards, so
// that no parameter item outlives the objects of the test. The drawing pane's map unless another is given.
#include "core/propertie.h"

class CPageMapScope {
public:
    explicit CPageMapScope(CPropertieMap& map = g_DrawPropertieMap) : m_Map(map), m_bOld(map.IsCollectMode())
    {
        m_Map.SetCollectMode(false);
    }
    ~CPageMapScope()
    {
        m_Map.DeleteMapItems();
        m_Map.SetCollectMode(m_bOld);
    }
    CPageMapScope(const CPageMapScope&) = delete;
    CPageMapScope& operator=(const CPageMapScope&) = delete;

private:
    CPropertieMap& m_Map;
    bool m_bOld;
};
