#pragma once
// Fixture of the flow tests: the motion fixture's fresh machine on a shared virtual clock, a fresh common-flow
// module, the mark-area list and the global command list emptied (both come back afterwards), a Shift key that
// a test presses from its k-th look on, mark-area services that serve squares as placed workpieces, and the
// list the last run executed (a run empties the global list when it ends).
#include "core/subject.h"
#include "flows/commonflowmgr.h"
#include "flows/flowsservices.h"
#include "flows/workcmd.h"
#include "flows/workcmdinvoker.h"
#include "flows/workcmdmotion.h"
#include "flows/workcmdport.h"
#include "flows/workcmdwork.h"
#include "marking/markareamgr.h"
#include "marking/markingservices.h"
#include "motion/tests/motionfixture.h"
#include "platform/system/keystate.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

// Shift is held from the k-th look on (1 = the first); 0: never.
class CScriptedKeys : public CKeyStateProvider {
public:
    bool IsShiftDown() override { return m_From > 0 && ++m_Looks >= m_From; }
    std::atomic<int> m_From{0};
    std::atomic<int> m_Looks{0};
};

// Squares (centre, half size in mm) as selected placed workpieces; the special-object pass finds none. The
// PCI I/O card and the cut speed are answered as a test sets them.
class CSquareServices : public CMarkingServices {
public:
    bool HasComponent() override { return !m_Centres.empty(); }
    bool HasObjInRect(const DbRect& rect) override
    {
        for (const Dbxy& c : m_Centres)
            if (IsPtInRect(c, rect))
                return true;
        return false;
    }
    // A square collected once is skipped until ResetObjCollectState, as the placed workpieces are.
    bool CollectWorkData(const DbRect& rect, PolylineList& data, bool, size_t&) override
    {
        if (m_bSpecial)
            return true;
        m_Collected.resize(m_Centres.size());
        for (size_t i = 0; i < m_Centres.size(); ++i) {
            const Dbxy& c = m_Centres[i];
            if (m_Collected[i] || !IsPtInRect(c, rect))
                continue;
            m_Collected[i] = true;
            data.push_back({{c.x - m_Half, c.y - m_Half}, {c.x + m_Half, c.y - m_Half}, {c.x + m_Half, c.y + m_Half},
                            {c.x - m_Half, c.y + m_Half}, {c.x - m_Half, c.y - m_Half}});
        }
        return true;
    }
    void ResetObjCollectState(bool) override { m_Collected.clear(); }
    void SetCollectSpecialObj(bool b) override { m_bSpecial = b; }
    bool IsPciCardInit() override { return m_bPciCard; }
    std::optional<int> GetCutSpeed() override { return m_CutSpeed; }
    std::vector<Dbxy> m_Centres;
    std::vector<bool> m_Collected;
    double m_Half = 5.0;
    bool m_bSpecial = false;
    bool m_bPciCard = false;
    std::optional<int> m_CutSpeed;
};

// The run observer that keeps the global list as the running run has it, after each completed command.
class CRanListRecorder : public CObserver {
public:
    void Update() override
    {
        std::lock_guard lock(m_Mutex);
        m_List = GetWorkCmdList();
    }
    WorkCmdList Get()
    {
        std::lock_guard lock(m_Mutex);
        return m_List;
    }
    void Clear()
    {
        std::lock_guard lock(m_Mutex);
        m_List.clear();
    }

private:
    std::mutex m_Mutex;
    WorkCmdList m_List;
};

class FlowsTest : public CMotionTest {
protected:
    void SetUp() override
    {
        CMotionTest::SetUp();
        m_pPrevFlow = g_pCommonFlowMgr;
        g_pCommonFlowMgr = &m_Flow;
        {
            auto lock = g_pMarkAreaMgr->LockAreas();
            m_SavedAreas = g_pMarkAreaMgr->GetAreaVec();
            g_pMarkAreaMgr->GetAreaVec().clear();
        }
        GetWorkCmdList().clear();
        SetKeyStateProvider(&m_Keys);
        SetMarkingServices(&m_Squares);
        SetFlowsServices(nullptr);
        SetWorkRunObserver(&m_RanList);
    }
    void TearDown() override
    {
        SetWorkRunObserver(nullptr);
        m_RanList.Clear();
        g_pLogMgr->m_bDebug = false;
        SetFlowsServices(nullptr);
        SetMarkingServices(nullptr);
        SetKeyStateProvider(nullptr);
        GetWorkCmdList().clear();
        {
            auto lock = g_pMarkAreaMgr->LockAreas();
            g_pMarkAreaMgr->GetAreaVec() = m_SavedAreas;
        }
        g_pCommonFlowMgr = m_pPrevFlow;
        CMotionTest::TearDown();
    }

    // Commands only wait the log's debug delay.
    void SetDebugMode() { g_pLogMgr->m_bDebug = true; }

    static void AddArea(const Dbxy& centre)
    {
        g_pMarkAreaMgr->AddArea(CMarkArea(centre, DbSize(30, 30)));
    }

    // The list of the last run that completed a command.
    WorkCmdList RanList() { return m_RanList.Get(); }

    // One word per command of the global list (its kind and what it names).
    static std::vector<std::string> Describe(const WorkCmdList& list)
    {
        std::vector<std::string> out;
        for (const Sptr<CWorkCmd>& cmd : list)
            out.push_back(Describe(cmd.GetPtr()));
        return out;
    }
    static std::string Describe(CWorkCmd* pCmd);

    CCommonFlowMgr m_Flow;
    CScriptedKeys m_Keys;
    CSquareServices m_Squares;
    CRanListRecorder m_RanList;

private:
    CCommonFlowMgr* m_pPrevFlow = nullptr;
    std::vector<CMarkArea> m_SavedAreas;
};
