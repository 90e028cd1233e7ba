#pragma once
// The work commands: marking one mark area, catching a locating mark with the camera, a message, and the
// work start and end of the device modules.
#include "core/geometry.h"
#include "flows/workcmd.h"

#include <string>
#include <vector>

class CCamera;
class CMarkArea;
class CProduct;

// Marks one area through the scan engine: area `idx` of the global mark-area list, reached under the list's
// lock when the command runs (an index no longer in the list fails the command), or an area of the
// caller's own. In the log's debug mode nothing is marked; the selection and viewed-component update happens
// in both modes.
class CWorkCmdMarkArea : public CWorkCmd {
public:
    explicit CWorkCmdMarkArea(int areaIdx) : m_AreaIdx(areaIdx) {}
    // The caller keeps the area alive until the run has ended.
    explicit CWorkCmdMarkArea(CMarkArea* pArea) : m_pOwnArea(pArea) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetOnlySel(bool b) { m_bOnlySel = b; }
    bool IsOnlySel() const { return m_bOnlySel; }
    int GetAreaIdx() const { return m_AreaIdx; }
    // Each polyline of the first list is traced `count` times in one pass (below 2: once).
    void RepeatWorkData(int count) { m_RepeatCnt = count; }

private:
    void MarkData(const std::vector<std::vector<Dbxy>>& listA, const std::vector<std::vector<Dbxy>>& listB);

    int m_AreaIdx = -1;
    CMarkArea* m_pOwnArea = nullptr;
    bool m_bOnlySel = false;
    int m_RepeatCnt = 1;
};

// A polyline list traced `count` times: a closed polyline goes round again, an open one goes back along
// itself and forward again, so no segment joins its end to its start. Below 2: unchanged.
void RepeatPolylines(std::vector<std::vector<Dbxy>>& data, int count);
// The points `data` holds once RepeatPolylines traced it `count` times.
size_t RepeatedPtCnt(const std::vector<std::vector<Dbxy>>& data, int count);

// Catches one mark with the camera: stored in the product (next mark, or the third mark) and appended to
// the point vector. Nothing found: with the alarm flag, track 1's alarm goes on; then "定位点抓取失败!".
class CWorkCmdCameraCatch : public CWorkCmd {
public:
    explicit CWorkCmdCameraCatch(CCamera* pCamera) : m_pCamera(pCamera) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    void SetMark3(bool b) { m_bMark3 = b; }
    void SetAlarm(bool b) { m_bAlarm = b; }
    void SetProduct(CProduct* p) { m_pProduct = p; }
    void SetPtVec(std::vector<Dbxy>* p) { m_pPtVec = p; }

private:
    CCamera* m_pCamera;
    bool m_bMark3 = false;
    bool m_bAlarm = true;
    CProduct* m_pProduct = nullptr;
    std::vector<Dbxy>* m_pPtVec = nullptr;
};

// Shows the text (logged, then a box with OK).
class CWorkCmdMsg : public CWorkCmd {
public:
    explicit CWorkCmdMsg(std::string msg) : m_Msg(std::move(msg)) {}
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
    const std::string& GetMsg() const { return m_Msg; }

private:
    std::string m_Msg;
};

// OnWorkStart of every device module, in registry order.
class CWorkCmdWorkStart : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
};

// OnWorkEnd of every device module, in registry order.
class CWorkCmdWorkEnd : public CWorkCmd {
public:
    bool Execute() override;
    std::string GetStepName() const override;
    void WriteLog() override;
};
