#pragma once
// Mark areas (module id 28): the list of areas in marking order, the area files MarkArea.par and
// FixedMarkArea.par in "\Parameter\MarkArea" (also the layout of the cutting program's area files), the areas'
// mark-file blocks, their overlay, picking, moving, the automatic array and the collection of every area's
// marking data.
// NOTE: every operation takes the manager's lock, so the list is safe between the GUI, the thread building a
// work run and the command runner. Code that walks GetAreaVec holds LockAreas for the whole walk.
#include "core/module.h"
#include "marking/markarea.h"

#include <mutex>
#include <string>
#include <vector>

class CArchive;

// One row of the area list: the number, then track 1 x, y and track 2 x, y.
using CAreaListRow = std::vector<std::string>;

class CMarkAreaMgr : public CModule {
public:
    static constexpr int kAreaBegin = 19;  // tags of an area block in a mark file
    static constexpr int kAreaEnd = 20;
    static constexpr long long kMaxArrayCells = 100000;

    CMarkAreaMgr() = default;
    ~CMarkAreaMgr() override = default;
    CMarkAreaMgr(const CMarkAreaMgr&) = delete;
    CMarkAreaMgr& operator=(const CMarkAreaMgr&) = delete;

    // Reads MarkArea.par and centres the areas on (0, 0).
    void Init() override;
    int GetModuleId() override { return 28; }
    void DrawOverlay(CDrawContext* pDC) override;
    // Each area: marker 19, base x, base y, width, height, track 1 x, y, track 2 x, y, marker 20.
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    // Replaces the list when the block holds at least one whole area block (a six-value block gives
    // track 2 := track 1); the current area is then none.
    void LoadFromDocument(TaggedValueBlock& block) override;

    // All six fields of the other manager.
    void CopyFrom(CMarkAreaMgr& other);
    std::unique_lock<std::recursive_mutex> LockAreas() { return std::unique_lock(m_Mutex); }

    // ---- Files.
    static std::string GetAreaFilePath(bool bFixed);
    // Writes (bSave) or reads MarkArea.par, or FixedMarkArea.par with bFixed; a read centres the areas on
    // (0, 0). False, logged and with the list unchanged, when the file could not be written or read.
    bool SaveLoadFile(bool bSave, bool bFixed);
    // Writes the list in the area-file layout to the path; false (logged) when it could not be written.
    bool SaveAreaFile(const std::string& path);
    // Reads an area file without centring; a missing, short or damaged file leaves the list (false, logged).
    bool LoadAreaFile(const std::string& path);
    // The area-file layout: count, then eight doubles an area.
    void Serialize(CArchive& ar);
    // Loads the layout into a new list, then swaps it in; false (list unchanged) for a short or damaged one.
    bool SerializeLoad(CArchive& ar);
    void LoadFixedArea();

    // ---- The list.
    std::vector<CMarkArea>& GetAreaVec() { return m_AreaVec; }
    int GetAreaCnt();
    CMarkArea GetArea(int idx);
    void SetCurIdx(int idx);
    // The current area, -1 when none.
    int GetCurIdx();
    bool IsShowWorkData() const { return m_bShowWorkData; }
    bool IsShowArea() const { return m_bShowArea; }
    void SetShowArea(bool b) { m_bShowArea = b; }
    void SetShowAreaIdx(bool b) { m_bShowAreaIdx = b; }
    bool IsShowAreaIdx() const { return m_bShowAreaIdx; }
    // The first area containing the point (edges included) becomes current; none: the current one stays.
    void SelectAreaByPt(const Dbxy& pt);
    bool IsValidIdx(int idx);
    // Empty list: a default area; otherwise a copy of the current area, when there is one.
    void AddArea();
    void AddArea(const CMarkArea& area);
    // Erases the area and sets idx to -1; the current area keeps naming the same area, or none.
    void DelArea(int& idx);
    void ClearAllArea();
    // For a valid idx: clears every selection; bGet: area := a copy of area idx, which alone is then
    // selected; otherwise area idx := area.
    void GetSetArea(int idx, CMarkArea& area, bool bGet);
    void MoveAreaUpDown(int& idx, bool bUp);
    // Both valid: exchanges them and sets idx to other.
    void SwapArea(int& idx, int other);
    // dir 1 or 2: d added to x, otherwise to y (mm).
    void MoveAllArea(double d, int dir);
    // Moves every area by target - GetAllAreaCenter.
    void MoveAllAreaToTargetPt(const Dbxy& target);
    // Centre of the box around all base points; (0, 0) without areas.
    Dbxy GetAllAreaCenter();
    void ClearAllSel();
    void SelectFirstAreaOnly();

    // ---- Marking data.
    // Every area's lists to mark (CMarkArea::CollectWorkData). A collection whose points would pass
    // kMaxCollectPtCnt leaves no area with work data.
    void CollectWorkData(bool bSel, CProduct* pProduct);
    // Logs "没有加工数据" when no area has data.
    bool HasWorkData();
    // Every area's source data; one whose points would pass kMaxCollectPtCnt leaves every area's source data
    // empty.
    void CollectSrcWorkData();
    void ClearSrcWorkData();
    void CalRealBasePt(CProduct* pProduct);
    bool CheckDataConsistency();
    void AdjustMarkAreaByObj();

    // ---- Creation.
    // Serpentine array of cols x rows areas over all components, centred on (0, 0); false with a message
    // (list unchanged) for counts below 1 or above kMaxArrayCells cells, no component, or cells larger
    // than the galvo field.
    bool CreateArrayArea(int cols, int rows);
    void UpdateAllAreaSize();
    // Replaces the drawing by one cross at each area's centre.
    void CreateCrossAtAreaCenter();
    void FillAreaList(std::vector<CAreaListRow>& rows);

    bool m_bShowArea = true;
    bool m_bShowAreaIdx = false;
    bool m_bShowWorkData = false;
    double m_CrossHalfSize = 2.0;  // mm

private:
    void MoveAllAreaToTargetPtLocked(const Dbxy& target);
    DbRect GetVisibleRect() const;

    std::recursive_mutex m_Mutex;
    std::vector<CMarkArea> m_AreaVec;
    int m_CurIdx = -1;
};

extern CMarkAreaMgr* g_pMarkAreaMgr;

// The warning when a cell or area is larger than the galvo field.
std::string GetOutOfMirrorRangeMsg();
