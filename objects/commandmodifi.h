#pragma once
// Commands that change a value record of their objects, keeping the value before and after the edit:
// a circle's radius and edge count, the hatch-fill settings.
#include "objects/commandbase.h"

class CObjCircle;

// Rebuilds the last object, when it is a circle, with the new (redo) or old (undo) values.
class CCommandModifiCircle : public CCommandBase {
public:
    std::string GetName() const override { return "修改circle"; }
    void Redo() override;
    void Undo() override;
    // bOld: the value before the edit; otherwise the value after it.
    void SetCirclePar(double radius, int edgeCnt, bool bOld);

private:
    void ReCreatLastCircle(double radius, int edgeCnt) const;

    double m_OldRadius = 0;  // mm
    int m_OldEdgeCnt = 0;
    double m_NewRadius = 0;  // mm
    int m_NewEdgeCnt = 0;
};

// Rebuilds the fill of every object with the new (redo) or old (undo) settings.
class CCommandModifiFill : public CCommandBase {
public:
    std::string GetName() const override { return "修改fill"; }
    void Redo() override;
    void Undo() override;
    // bOld: the settings before the edit; otherwise the settings after it.
    void SetFillPar(CFillPar par, bool bOld);

private:
    void CreatFillAll(const CFillPar& par) const;

    CFillPar m_OldFillPar;
    CFillPar m_NewFillPar;
};

// The circle page's edit as one undo step on the history, executed: the circle rebuilt with the new values.
// An edit of a circle that is not part of the drawing is not recorded.
bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius, int newEdgeCnt);
