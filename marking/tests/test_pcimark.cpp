/*
 * Checks CDorviVbDllMgr and the PCI marking job against a recording engine registered by ProgID.
 * It covers the SAFEARRAY layouts, the order and arguments of a job's calls, the repeat rules for
 * lists A and B, the log steps, the offline transfer and how each failure ends a job. CFakeVorkel,
 * reset in SetUp, records the calls, data arrays and live objects. JobError returns a job's error
 * text, empty on success.
 */
#include "marking/dorvivbdllmgr.h"
#include "marking/tests/fakevorkel/fakevorkel.h"
#include "marking/tests/pcimarktest.h"
#include "platform/com/safearray.h"

#include <algorithm>
#include <thread>

namespace {

using Calls = std::vector<std::string>;
using Doubles = std::vector<double>;

Doubles ArrayValues(SAFEARRAY* psa)
{
    // Reads the first dimension as doubles straight from the data pointer, so the array must be
    // one-dimensional VT_R8.
    const double* p = static_cast<const double*>(psa->pvData);
    return Doubles(p, p + psa->rgsabound[0].cElements);
}

// The client against the recording engine, registered by ProgID in the test's folder.
class PciMarkClientTest : public PciMarkTest {
protected:
    void SetUp() override
    {
        PciMarkTest::SetUp();
        RegisterEngine(DORVI_FAKE_VORKEL);
        CFakeVorkel::Reset();
        g_pSinglechipCardMgr->m_CardCnt = 2;
        g_pSinglechipCardMgr->m_CardVec[0].m_Com = 3;
        g_pSinglechipCardMgr->m_CardVec[1].m_Com = 5;
        // Pen 0's values and the mirror step of 1.25 are traced through Marking_para. Setting the
        // current pen to 5 shows the job switching back to 0.
        CMarkPar pen0;
        pen0.m_Speed = 77;
        pen0.m_MoveSpeed = 600;
        pen0.m_Tcf = 21;
        pen0.m_Tch = 71;
        pen0.m_Tof = 101;
        pen0.m_Toh = 81;
        pen0.m_DrTime = 31;
        pen0.m_LaserFre = 20;
        pen0.m_LaserPower = 40;
        pen0.m_MaxLaserPower = 150;
        g_pMarkParMgr->SetMarkPar(0, pen0);
        g_pMarkParMgr->SetCurIdx(5);
        g_pMirror->m_MirrorStep = 1.25;
    }
    // The job's calls after the set-up's, from marking_start on.
    static Calls CallsAfterPara()
    {
        Calls calls = CFakeVorkel::Calls();
        // rfind at position 0 is a prefix test, so everything before the first marking_start call
        // is dropped.
        while (!calls.empty() && calls.front().rfind("marking_start", 0) != 0)
            calls.erase(calls.begin());
        return calls;
    }
    // The log lines without the time in front.
    Calls LogTexts() const
    {
        Calls texts;
        for (const std::string& line : m_Log.Lines()) {
            // The text starts at the first non-space after the first ']', which closes the time
            // stamp.
            size_t text = line.find_first_not_of(' ', line.find(']') + 1);
            texts.push_back(line.substr(text));
        }
        return texts;
    }

    const PolylineList m_ListA{{{1, 2}, {3, 4}}};
    const PolylineList m_ListB{{{5, 6}}};
};

TEST_F(PciMarkClientTest, VectorArraysHoldEachPolylineThenTheClosingZeros)
{
    struct CCase {
        const char* name;
        PolylineList list;
        Doubles md;
    };
    const CCase cases[] = {
        {"3 and 2 points", {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}}}, {3, 1, 2, 3, 4, 5, 6, 2, 7, 8, 9, 10, 0}},
        {"an empty polyline adds a zero at the end", {{}, {{1.5, -2}, {3, 4.25}}}, {2, 1.5, -2, 3, 4.25, 0, 0}},
        {"no polyline", {}, {0}},
    };
    // Each polyline gives its point count and then x, y pairs, and one 0 closes the array: 3, six
    // coordinates, 2, four coordinates, 0. The empty polyline's zero comes after the others.
    for (const CCase& c : cases) {
        SAFEARRAY* md = CDorviVbDllMgr::PolylinesToSafeArray(c.list);
        ASSERT_NE(nullptr, md) << c.name;
        VARTYPE vt = 0;
        SafeArrayGetVartype(md, &vt);
        LONG lower = -1;
        SafeArrayGetLBound(md, 1, &lower);
        EXPECT_EQ(VT_R8, vt) << c.name;
        EXPECT_EQ(0, lower) << c.name;
        EXPECT_EQ(c.md, ArrayValues(md)) << c.name;
        SafeArrayDestroy(md);
    }
}

TEST_F(PciMarkClientTest, ValueArraysAreThreeTimesTheList)
{
    SAFEARRAY* values = CDorviVbDllMgr::ValuesToSafeArray({1.5, -2});
    ASSERT_NE(nullptr, values);
    // Two values give six entries, four zeros following them. An empty list still yields an array,
    // of length zero.
    EXPECT_EQ((Doubles{1.5, -2, 0, 0, 0, 0}), ArrayValues(values));
    SafeArrayDestroy(values);
    SAFEARRAY* none = CDorviVbDllMgr::ValuesToSafeArray({});
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, none->rgsabound[0].cElements);
    SafeArrayDestroy(none);
}

TEST_F(PciMarkClientTest, APciJobCallsTheEngineInOrderWithPenZeroAndTheCutSpeed)
{
    EXPECT_EQ("", JobError(m_ListA, m_ListB, 2));
    // Marking_para takes the cut speed 250 instead of pen 0's speed 77. Then come the move speed
    // 600, Tcf, Tch, Tof and Toh (21 71 101 81), the step 1.25, power 40, frequency 20, maximum
    // power 150 and DrTime 31. Repeat 2 sends A twice and B once.
    EXPECT_EQ((Calls{"Create apartment", "Marking_init_pci 18 52 0 3 0 [131 133 0 0 0] 0",
                     "Marking_para 250 600 21 71 101 81 1.25 40 20 150 31", "marking_start", "Marking_data",
                     "Marking_data", "Marking_data", "Marking_end -1 1 8 1 0 none", "Release"}),
              CFakeVorkel::Calls());
    EXPECT_EQ((std::vector<Doubles>{{2, 1, 2, 3, 4, 0}, {2, 1, 2, 3, 4, 0}, {1, 5, 6, 0}}),
              CFakeVorkel::DataArrays());
    EXPECT_EQ(0, g_pMarkParMgr->GetCurIdx()) << "pen 0 stays the current pen";
    EXPECT_EQ(0, CFakeVorkel::LiveObjects());
    EXPECT_FALSE(CoIsInitializedOnThread()) << "the job balances its COM initialisation";
}

TEST_F(PciMarkClientTest, RepeatCountSendsListATimesAndListBOnceWhenItHoldsAPolyline)
{
    const Doubles a{2, 1, 2, 3, 4, 0};
    const Doubles b{1, 5, 6, 0};
    struct CCase {
        int repeat;
        PolylineList listB;
        std::vector<Doubles> arrays;
    };
    const CCase cases[] = {
        {3, m_ListB, {a, a, a, b}},
        {3, {}, {a, a, a}},
        {0, m_ListB, {b}},
        {-2, {}, {}},
        {1, {{}}, {a, {0, 0}}},  // a list B of one empty polyline is still sent
    };
    // Repeat 3 sends A three times. B follows once, only if non-empty, and a B of one empty
    // polyline goes out as {0, 0}. Repeat 0 or below sends no A. Marking_end always precedes
    // Release.
    for (const CCase& c : cases) {
        CFakeVorkel::Reset();
        EXPECT_EQ("", JobError(m_ListA, c.listB, c.repeat)) << "repeat " << c.repeat;
        EXPECT_EQ(c.arrays, CFakeVorkel::DataArrays()) << "repeat " << c.repeat;
        EXPECT_EQ("Marking_end -1 1 8 1 0 none", CFakeVorkel::Calls().at(CFakeVorkel::Calls().size() - 2));
    }
}

TEST_F(PciMarkClientTest, EveryJobLogsItsStepsInOrder)
{
    m_Log.ClearLines();
    EXPECT_EQ("", JobError(m_ListA, {}, 1));
    EXPECT_EQ((Calls{"[Function]StartMarkPci", "mark dll 的com 组件创建成功", "func : VbIniCard", "使用pci 卡",
                     "[low] = [18] ,[High] = [52]", "[card] = [0] ,[LaserType] = [3]",
                     "[MirrorIdx] = [0] ,[LaserFlg] = [0]", "ret[Marking_init_pci] = 0.000000",
                     "Fuc:SetMarkParam : [CutSpeed] = [250.000000] ",
                     "Fuc:SetMarkParam : [laserfre] = [20.000000] ,[laserpower] = [40.000000] ,[maxlaserpower] = "
                     "[150.000000]"}),
              LogTexts());
}

TEST_F(PciMarkClientTest, OfflineCardsStoreTheProgramForHeadOneThenSendIt)
{
    g_pMirror->m_bUsePciCard = false;
    g_pMirror->m_LaserSwitch = true;
    // Results are given in call order. The second Marking_end returning 1 lets the transfer
    // succeed.
    CFakeVorkel::SetEndResults({0, 1});
    m_Log.ClearLines();
    EXPECT_EQ("", JobError(m_ListA, {}, 1));
    EXPECT_EQ((Calls{"marking_start", "Marking_data", "Marking_end 0 1 8 1 0 none", "Marking_end 0 1 8 1 -1 none",
                     "Release"}),
              CallsAfterPara());
    // Card 1 and the last value 1 follow the offline path and m_LaserSwitch, matching the logged
    // card and LaserFlg.
    EXPECT_EQ("Marking_init_pci 18 52 1 3 0 [131 133 0 0 0] 1", CFakeVorkel::Calls().at(1));
    Calls log = LogTexts();
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "使用pci 卡"));
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "[card] = [1] ,[LaserType] = [3]"));
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "[MirrorIdx] = [0] ,[LaserFlg] = [1]"));
}

TEST_F(PciMarkClientTest, AnOfflineTransferWithoutTheFileTableIsAJobError)
{
    g_pMirror->m_bUsePciCard = false;
    CFakeVorkel::SetEndResults({0, 0});
    // A zero from the second Marking_end becomes this error, and the engine is still released.
    EXPECT_EQ("Func : StartMarkPci ---->Offline Card Transfer Failed", JobError(m_ListA, {}, 1));
    EXPECT_EQ("Release", CFakeVorkel::Calls().back());
    EXPECT_FALSE(CoIsInitializedOnThread());
}

TEST_F(PciMarkClientTest, NothingReachesTheEngineWithoutThePciCardOrTheCutSpeed)
{
    // A closed card, missing services and a missing cut speed are each caught before the engine is
    // created.
    m_Services.m_bCardOpen = false;
    EXPECT_EQ("Func : StartMarkPci ---->Pci Card Not Init", JobError(m_ListA, m_ListB, 1));
    m_Services.m_bCardOpen = true;
    SetMarkingServices(nullptr);
    EXPECT_EQ("Func : StartMarkPci ---->Pci Card Not Init", JobError(m_ListA, m_ListB, 1)) << "no services";
    m_Services.m_CutSpeed.reset();
    SetMarkingServices(&m_Services);
    EXPECT_EQ("Func : StartMarkPci ---->Cut Speed Not Available", JobError(m_ListA, m_ListB, 1));
    EXPECT_EQ(Calls{}, CFakeVorkel::Calls());
    EXPECT_FALSE(CoIsInitializedOnThread());
    EXPECT_TRUE(m_Log.HasLine("[Function]StartMarkPci"));
    EXPECT_FALSE(m_Log.Mentions("mark dll"));
}

TEST_F(PciMarkClientTest, AFailedEngineCallEndsTheJobWithItsDescription)
{
    struct CCase {
        const char* member;
        HRESULT hr;
        const char* description;
        const char* text;
    };
    const CCase cases[] = {
        {"Marking_data", static_cast<HRESULT>(0x800A0009), "Subscript out of range", "Subscript out of range"},
        {"Marking_init_pci", static_cast<HRESULT>(0x800A0044), "IO port don't use,reset computer!",
         "IO port don't use,reset computer!"},
        {"Marking_para", E_FAIL, "", "mark dll 调用 Marking_para 失败, 错误码 0x80004005"},
        {"Marking_end", static_cast<HRESULT>(0x800A0006), "", "mark dll 调用 Marking_end 失败, 错误码 0x800A0006"},
    };
    // An engine description passes through as it is. An empty one becomes a text naming the member
    // and the HRESULT in hex. The failed call is the last before Release.
    for (const CCase& c : cases) {
        CFakeVorkel::Reset();
        CFakeVorkel::FailNext(c.member, c.hr, c.description);
        EXPECT_EQ(c.text, JobError(m_ListA, m_ListB, 2)) << c.member;
        Calls calls = CFakeVorkel::Calls();
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(0u, calls[calls.size() - 2].rfind(c.member, 0)) << "nothing after the failed call";
        EXPECT_EQ("Release", calls.back()) << c.member;
        EXPECT_EQ(0, CFakeVorkel::LiveObjects());
        EXPECT_FALSE(CoIsInitializedOnThread()) << c.member;
    }
}

TEST_F(PciMarkClientTest, AnEngineThatCannotBeCreatedEndsTheJobBeforeAnyCall)
{
    // A missing library file and a deleted registration key both fail the creation, before any
    // engine call.
    RegisterEngine(m_Dir.File("missing.so"));
    EXPECT_EQ("mark dll 的com 组件创建失败!", JobError(m_ListA, m_ListB, 1));
    EXPECT_TRUE(m_Log.HasLine("[Error]mark dll 的com 组件创建失败!"));
    EXPECT_FALSE(m_Log.Mentions("func : VbIniCard"));
    EXPECT_FALSE(CoIsInitializedOnThread());
    CoRegDeleteKey("vorkel.vorkel_dll");
    EXPECT_EQ("mark dll 的com 组件创建失败!", JobError(m_ListA, m_ListB, 1)) << "not registered";
    EXPECT_EQ(Calls{}, CFakeVorkel::Calls());
}

TEST_F(PciMarkClientTest, EachJobOnItsRunnerThreadHasItsOwnEngineObject)
{
    std::string errors[2];
    for (std::string& error : errors)
        std::thread([&] { error = JobError(m_ListA, {}, 1); }).join();
    EXPECT_EQ("", errors[0]);
    EXPECT_EQ("", errors[1]);
    Calls calls = CFakeVorkel::Calls();
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), "Create apartment"));
    EXPECT_EQ(2, std::count(calls.begin(), calls.end(), "Release"));
}

TEST_F(PciMarkClientTest, TheUncalledWrappersReachTheirMembers)
{
    CDorviVbDllMgr client;
    // The client creates its engine on first use, so it is ready only after MarkingStop.
    EXPECT_FALSE(client.IsReady());
    EXPECT_EQ(0, client.MarkingStop());
    EXPECT_TRUE(client.IsReady());
    EXPECT_EQ(0, client.MarkingDA(2.5, 1));
    EXPECT_EQ((Calls{"Create apartment", "Marking_stop", "Marking_DA 2.5 1"}), CFakeVorkel::Calls());
}

}  // namespace
