#pragma once
// Commands that change a value record of their objects, keeping the value before and after the edit:
// a circle's radius and edge count, the hatch-fill settings, a text's layout, a string object's content.
#include "objects/commandbase.h"
#include "objects/objstring.h"
#include "objects/objtxt.h"

#include <vector>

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

// Rebuilds the fill of every object with the new settings (redo); undo gives each object back the settings
// it had before.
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
    std::vector<CFillPar> m_PrevFillPars;  // each object's settings before the last redo
};

// A text's layout: the last object, when it is a text, takes the new (redo) or old (undo) record and is
// rebuilt.
class CCommandModifiFont : public CCommandBase {
public:
    std::string GetName() const override { return "修改font"; }
    void Redo() override;
    void Undo() override;
    void SetFontPar(const CFontPar& par, bool bOld) { (bOld ? m_OldFontPar : m_NewFontPar) = par; }

private:
    void ApplyToLastTxt(const CFontPar& par) const;

    CFontPar m_OldFontPar;
    CFontPar m_NewFontPar;
};

// A string object's text and font: the last object, when it is a string object, takes the new (redo) or old
// (undo) content and is rebuilt.
class CCommandModifiString : public CCommandBase {
public:
    std::string GetName() const override { return "修改string"; }
    void Redo() override;
    void Undo() override;
    void SetStringPar(const CStringPar& par, bool bOld) { (bOld ? m_OldStringPar : m_NewStringPar) = par; }

private:
    void ApplyToLastString(const CStringPar& par) const;

    CStringPar m_OldStringPar;
    CStringPar m_NewStringPar;
};

// An edit of one object's layout (text content) as one undo step on the history, executed. The command acts
// on that object whatever is selected. False for an empty pointer.
bool RecordFontEdit(const Sptr<CObjBase>& obj, const CFontPar& oldPar, const CFontPar& newPar);
bool RecordStringEdit(const Sptr<CObjBase>& obj, const CStringPar& oldPar, const CStringPar& newPar);

// The circle page's edit as one undo step on the history, executed: the circle rebuilt with the new values.
// An edit of a circle that is not part of the drawing is not recorded.
bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius, int newEdgeCnt);
