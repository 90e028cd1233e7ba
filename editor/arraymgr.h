#pragma once
// The array generator: replaces the selected objects of the drawing by copies in a rectangular grid, bent
// around a circle, or as concentric copies that shrink (or grow) step by step, as one undoable command.
// Window-free; the array dialog fills the record. Main thread only.
#include "objects/objlist.h"
#include "objects/transformpar.h"

#include <string>

// The array dialog's record (defaults as the dialog opens). Exactly one mode is meant to be set; the
// rectangular one wins over the circular one, and the offset mode is taken when neither is set.
struct CArrayPar {
    bool m_bRectMode = true;
    bool m_bCircleMode = false;
    bool m_bOffsetMode = false;
    int m_CntY = 10;
    int m_CntX = 10;
    double m_OffsetY = 1.0; // mm
    double m_OffsetX = 1.0; // mm
    int m_CircleCnt = 36;
    double m_Radius = 10.0; // mm
    double m_AngleStep = 10.0; // degrees
    double m_SizeStep = -0.1; // mm, change of width and height per copy
    int m_OffsetCnt = 1000;
};

class CArrayMgr {
public:
    // Most copies (objects) one array may make, so that a huge count cannot exhaust memory.
    static constexpr int kMaxArrayObjs = 100000;

    // The refusal text for the values of the record's mode (a value that is not finite, a radius that is not
    // greater than 0), empty when the record can be generated.
    static std::string CheckPar(const CArrayPar& par);
    // Builds the copies of the selected objects and commits them as one command. The circular mode
    // overwrites the record's rectangular members. With nothing selected, or counts of 0 or less, it makes
    // nothing and returns true. False, with the drawing and the history untouched and GetRefusal telling
    // why, when CheckPar refuses the record or the copies would be more than kMaxArrayObjs.
    bool CreateArray(CArrayPar& par);
    const std::string& GetRefusal() const { return m_Refusal; }
    // The copies generated last (empty after a refusal).
    const CObjList& GetObjList() const { return m_ObjList; }

private:
    bool CreateRectArray(const CArrayPar& par);
    bool CreateCircleArray(CArrayPar& par);
    bool CreateOffsetArray(const CArrayPar& par);
    // Appends a clone (selected) of every selected object of the drawing and returns the index of the first
    // one; -1, appending nothing, when the list would pass kMaxArrayObjs.
    int AddClonePass();
    // The entries from index first on: transformed, deselected, their boxes united into box.
    void TransformPass(const CTransformPar& par, int first);
    void DeselectPass(int first);
    void UniteEntryBoxes(DbRect& box, int first) const;
    // Wraps the row of entries around the circle (radius mm) whose topmost point is the row's bottom centre.
    void BendAroundCircle(double radius);
    void Commit();

    CObjList m_ObjList;
    std::string m_Refusal;
};
