#pragma once
// What the editor needs of the layers above it: the mark areas' pick (marking) and the placed workpieces
// (production). The program installs its implementation before the modules start; until then (and in
// tests) the defaults hold.
#include "core/geometry.h"

#include <vector>

// A placed workpiece as the snap sees it.
struct CCatchWorkpiece {
    Dbxy m_BasePt;       // mm
    double m_Width = 0;  // mm, how far from the search centre its base point may lie
};

class CEditorServices {
public:
    virtual ~CEditorServices() = default;

    // Makes the mark area at a point (mm) the current one. Default: nothing.
    virtual void PickMarkArea(const Dbxy& pt) { (void)pt; }
    // Appends the placed workpieces, in array order. Default: none.
    virtual void GetCatchWorkpieces(std::vector<CCatchWorkpiece>& out) { (void)out; }
};

// Not owned; nullptr restores the defaults.
void SetEditorServices(CEditorServices* pServices);
CEditorServices& GetEditorServices();
