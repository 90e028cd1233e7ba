#pragma once
// Objects services for the span of a test: installed on construction over the ones installed before, to
// which every member a test does not override passes; those come back on destruction, so scopes nest.
#include "objects/objectsservices.h"
#include "objects/objfill.h"

class CObjectsServicesScope : public CObjectsServices {
public:
    CObjectsServicesScope() : m_Prev(GetObjectsServices()) { SetObjectsServices(this); }
    ~CObjectsServicesScope() override { SetObjectsServices(&m_Prev); }
    CObjectsServicesScope(const CObjectsServicesScope&) = delete;
    CObjectsServicesScope& operator=(const CObjectsServicesScope&) = delete;

    COLORREF GetPenColor(int idx) override { return m_Prev.GetPenColor(idx); }
    int GetCurPenIdx() override { return m_Prev.GetCurPenIdx(); }
    void OnDrawStart() override { m_Prev.OnDrawStart(); }
    void TraceStep() override { m_Prev.TraceStep(); }
    void CreateFill(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                    std::vector<CSequentialPoint>& fillLines) override
    {
        m_Prev.CreateFill(par, box, outlines, fillLines);
    }
    bool RecordCircleEdit(CObjCircle& circle, double oldRadius, int oldEdgeCnt, double newRadius,
                          int newEdgeCnt) override
    {
        return m_Prev.RecordCircleEdit(circle, oldRadius, oldEdgeCnt, newRadius, newEdgeCnt);
    }
    bool IsObjDrawSuppressed() override { return m_Prev.IsObjDrawSuppressed(); }
    void SelectAllWorkpieces() override { m_Prev.SelectAllWorkpieces(); }
    void UnselectAllWorkpieces() override { m_Prev.UnselectAllWorkpieces(); }
    void InvertWorkpieceSelection() override { m_Prev.InvertWorkpieceSelection(); }
    bool SelectWorkpiecesInRect(const DbRect& rect) override { return m_Prev.SelectWorkpiecesInRect(rect); }
    void OnDrawingFileOpened(const std::string& name, bool bDxf) override { m_Prev.OnDrawingFileOpened(name, bDxf); }

private:
    CObjectsServices& m_Prev;
};

// The hatch fill of the objects' own generator (objects/objfill.h) for the span of a test.
class CObjFillScope : public CObjectsServicesScope {
public:
    void CreateFill(const CFillPar& par, const DbRect& box, const std::vector<std::vector<Dbxy>>& outlines,
                    std::vector<CSequentialPoint>& fillLines) override
    {
        ObjFillGenerator(par, box, outlines, fillLines);
    }
};
