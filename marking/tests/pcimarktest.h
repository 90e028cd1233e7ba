#pragma once
// Fixture of the marking-job tests: the marking fixture's folder is also the class table's folder, the scan
// engine (the recording stand-in or the real one) is registered there by its ProgID, marking services with
// an open PCI I/O card and a cut speed are installed, and the galvo settings, offline cards and pens come back afterwards.
#include "core/exceptionmsg.h"
#include "core/tests/exceptiontext.h"
#include "marking/markparmgr.h"
#include "marking/mirror.h"
#include "marking/pcimark.h"
#include "marking/singlechipcardmgr.h"
#include "marking/tests/markingtest.h"
#include "platform/com/combase.h"
#include "platform/com/guid.h"
#include "platform/com/vorkelinterface.h"

#include <array>
#include <optional>
#include <string>

// The PCI I/O card and the cut speed a job sees: the fixture's values.
class CPciJobServices : public CMarkingServices {
public:
    std::optional<int> GetCutSpeed() override { return m_CutSpeed; }
    bool IsPciCardInit() override { return m_bCardOpen; }
    int GetPciOutPortState(bool bFirstBank) override { return bFirstBank ? m_Low : m_High; }

    bool m_bCardOpen = true;
    int m_Low = 0x12;
    int m_High = 0x34;
    std::optional<int> m_CutSpeed = 250;
};

class PciMarkTest : public MarkingTest {
protected:
    void SetUp() override
    {
        MarkingTest::SetUp();
        m_OldComFolder = CoGetProgramFolder();
        CoSetProgramFolder(m_Dir.Path());
        m_OldMirror = {g_pMirror->m_bUsePciCard, g_pMirror->m_LaserSwitch, g_pMirror->m_LaserType,
                       g_pMirror->m_MirrorStep};
        m_OldCards = g_pSinglechipCardMgr->m_CardVec;
        m_OldCardCnt = g_pSinglechipCardMgr->m_CardCnt;
        m_OldPen0 = g_pMarkParMgr->GetMarkPar(0);
        m_OldCurPen = g_pMarkParMgr->GetCurIdx();
        SetMarkingServices(&m_Services);
    }
    void TearDown() override
    {
        SetMarkingServices(nullptr);
        g_pMarkParMgr->SetMarkPar(0, m_OldPen0);
        g_pMarkParMgr->SetCurIdx(m_OldCurPen);
        g_pSinglechipCardMgr->m_CardCnt = m_OldCardCnt;
        g_pSinglechipCardMgr->m_CardVec = m_OldCards;
        g_pMirror->m_bUsePciCard = m_OldMirror.bUsePciCard;
        g_pMirror->m_LaserSwitch = m_OldMirror.bLaserSwitch;
        g_pMirror->m_LaserType = m_OldMirror.laserType;
        g_pMirror->m_MirrorStep = m_OldMirror.mirrorStep;
        CoSetProgramFolder(m_OldComFolder);
        MarkingTest::TearDown();
    }

    // The class table of the folder names `library` as the server of "vorkel.vorkel_dll".
    static void RegisterEngine(const std::string& library)
    {
        std::string clsid = StringFromGuid(CLSID_vorkel_dll);
        CoRegSetValue("vorkel.vorkel_dll\\CLSID", clsid);
        CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32", library);
        CoRegSetValue("CLSID\\" + clsid + "\\InprocServer32\\ThreadingModel", "Apartment");
    }

    // The job's exception text; empty when it ended well.
    static std::string JobError(const PolylineList& listA, const PolylineList& listB, int repeat)
    {
        return ThrownText([&] { CPciMark().StartMarkPci(listA, listB, repeat); });
    }

    CPciJobServices m_Services;

private:
    struct CMirrorValues {
        bool bUsePciCard;
        bool bLaserSwitch;
        int laserType;
        double mirrorStep;
    };
    std::string m_OldComFolder;
    CMirrorValues m_OldMirror{};
    std::array<CSinglechipCard, CSinglechipCardMgr::kMaxCardCnt> m_OldCards;
    int m_OldCardCnt = 0;
    CMarkPar m_OldPen0;
    int m_OldCurPen = 0;
};
