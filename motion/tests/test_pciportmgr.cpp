/*
 * Tests the PCI port table: name lookup, the output and input name lists, rebinding of the X, X2
 * and Y motors, the factory-level property page, the stored form of a port name and the settings
 * report. Each test edits m_PciPortVec entries of the fixture's manager directly. Entries from 16
 * up are inputs numbered from 0; those below are outputs. Results are then read back through the
 * manager or the motors. Motors learn new bindings through the manager's observer list, which
 * OnParamChanged walks in attach order.
 */
#include "core/propertie.h"
#include "motion/tests/motionfixture.h"

#include <sstream>

namespace {

class CPciPortMgrTest : public CMotionTest {};

TEST_F(CPciPortMgrTest, GetPortFindsTheFirstEntryOfTheName)
{
    m_Ports->m_PciPortVec[7] = {"激光", true};
    m_Ports->m_PciPortVec[20] = {"真空IN1", false};
    m_Ports->m_PciPortVec[3] = {"红灯", false};
    m_Ports->m_PciPortVec[18] = {"红灯", true};
    // Lookup returns the first entry with the exact name, so 红灯 at entries 3 and 18 gives 3. Index
    // 20 gives input 4. A prefix such as 激, an unknown name, or the NULL filler gives -1.
    const struct {
        const char* m_Name;
        CPciPort m_Port;
    } cases[] = {
        {"激光", {7, true}}, {"真空IN1", {4, false}}, {"红灯", {3, false}},
        {"黄灯", {-1, false}}, {"激", {-1, false}},
        // Unassigned entries carry "NULL": asking for it must not hand out a free port.
        {"NULL", {-1, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Ports->GetPort(c.m_Name), c.m_Port) << c.m_Name;
}

TEST_F(CPciPortMgrTest, InitFillsTheNameListsAndBindsXYAndZ)
{
    m_Ports->m_PciPortVec[2] = {"X 轴方向", false};
    m_Ports->m_PciPortVec[1] = {"X 轴脉冲", false};
    m_Ports->m_PciPortVec[16] = {"X 正限位", true};
    m_Ports->m_PciPortVec[17] = {"X 负限位", false};
    // Init fills 23 output names and 16 input names. The motors then bind from the table: limit
    // entries 16 and 17 become inputs 0 and 1, and X2, with no entry, gets -1.
    m_Ports->Init();
    ASSERT_EQ(m_Ports->GetOutNames().size(), 23u);
    ASSERT_EQ(m_Ports->GetInNames().size(), 16u);
    EXPECT_EQ(m_Ports->GetOutNames()[7], "激光");
    EXPECT_EQ(m_Ports->GetOutNames()[22], "PLC通信位5");
    EXPECT_EQ(m_Ports->GetInNames()[15], "光纤IN2");
    m_X->Init();
    m_X2->Init();
    EXPECT_EQ(m_X->GetDirPort(), (CPciPort{2, false}));
    EXPECT_EQ(m_X->GetPulsePort(), (CPciPort{1, false}));
    EXPECT_EQ(m_X->GetPosLimitPort(), (CPciPort{0, true}));
    EXPECT_EQ(m_X->GetNegLimitPort(), (CPciPort{1, false}));
    EXPECT_EQ(m_X2->GetDirPort(), (CPciPort{-1, false}));
}

// Records the order in which the motors are told.
struct COrderProbe : CObserver {
    // Holds the log by reference, so the vector must outlive the probe.
    explicit COrderProbe(std::vector<std::string>& log, std::string name) : m_Log(log), m_Name(std::move(name)) {}
    void Update() override { m_Log.push_back(m_Name); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

TEST_F(CPciPortMgrTest, ChangingAnEntryRebindsTheMotorsInOrder)
{
    m_Ports->Init();
    m_Y->Init();
    m_Ports->m_PciPortVec[5] = {"Y 轴脉冲", true};
    // After the entry changes, OnParamChanged makes the already initialised Y motor take pulse
    // port 5, inverted.
    m_Ports->OnParamChanged();
    EXPECT_EQ(m_Y->GetPulsePort(), (CPciPort{5, true}));

    std::vector<std::string> order;
    CPciPortMgr other;
    COrderProbe x(order, "X"), y(order, "Y"), z(order, "Z");
    other.Attach(&x);
    other.Attach(&y);
    other.Attach(&z);
    // A fresh manager with probes attached as X, Y, Z must notify them in that order.
    other.OnParamChanged();
    EXPECT_EQ(order, (std::vector<std::string>{"X", "Y", "Z"}));
}

TEST_F(CPciPortMgrTest, PageHasItemsOnlyAtFactoryLevel)
{
    // Below level 3 the group is created with its name but holds no items.
    g_pAuthorityMgr->SetCurLevel(2);
    std::unique_ptr<CPropertyGridProperty> pLow(m_Ports->CreatePropertyGroup());
    EXPECT_EQ(pLow->GetName(), "PCI 端口设置");
    EXPECT_EQ(pLow->GetSubItemsCount(), 0u);
    g_pAuthorityMgr->SetCurLevel(3);
    std::unique_ptr<CPropertyGridProperty> pHigh(m_Ports->CreatePropertyGroup());
    // At level 3 the group holds two leading items, then 16 output and 16 input ports, so item 2
    // is output 0 and item 33 is input 15.
    ASSERT_EQ(pHigh->GetSubItemsCount(), 2u + 32u);
    EXPECT_EQ(pHigh->GetSubItem(2)->GetName(), "out 端口0");
    EXPECT_EQ(pHigh->GetSubItem(33)->GetName(), "in 端口15");
    CPropertyGridProperty* pName = pHigh->GetSubItem(33)->GetSubItem(0);
    EXPECT_EQ(pName->GetName(), "控制内容");
    // The name line is picked from a fixed list: the 16 input names for an input port, the 23
    // output names for an output port.
    EXPECT_FALSE(pName->IsAllowEdit());
    EXPECT_EQ(pName->GetOptions().size(), 16u);
    EXPECT_EQ(pHigh->GetSubItem(2)->GetSubItem(0)->GetOptions().size(), 23u);
}

TEST_F(CPciPortMgrTest, PortNameIsStoredAsGbkText)
{
    m_Ports->m_PciPortVec[7].first = "激光";
    std::unique_ptr<CPropertyGridProperty> pGroup(m_Ports->CreatePropertyGroup());
    CPropertyGridProperty* pLine = pGroup->FindByName("out 端口7")->GetSubItem(0);
    CPropertie* pItem = g_DevicePropertieMap.Find(pLine);
    ASSERT_NE(pItem, nullptr);
    // LoadSave(false) stores the name, and the file must hold exactly the bytes below, in GBK
    // rather than UTF-8.
    ASSERT_TRUE(pItem->LoadSave(false));
    EXPECT_EQ(m_Dir.ReadBytes("Parameter/PciPort/m_PciPortVec_first7.var"),
              (std::vector<uint8_t>{0x04, 0xBC, 0xA4, 0xB9, 0xE2}));

    CPciPortMgr reloaded;
    // Building the group of a fresh manager loads the stored name, so it finds 激光 at port 7. Its
    // inversion flag was not stored here and stays false.
    delete reloaded.CreatePropertyGroup();
    EXPECT_EQ(reloaded.GetPort("激光"), (CPciPort{7, false}));
}

TEST_F(CPciPortMgrTest, ReportListsEveryEntry)
{
    m_Ports->m_PciPortVec[31] = {"停止", true};
    std::ostringstream os;
    m_Ports->WriteSettingsReport(os);
    std::string text = os.str();
    // The report opens with the module header, then lists each entry as port number, name and
    // inverted flag, each line ending in CR LF. Unassigned entries show NULL and 0.
    EXPECT_EQ(text.rfind("[模块] [CPciPortMgr]------------------------------------------------\r\n", 0), 0u);
    EXPECT_NE(text.find("[端口号]0\r\n[控制内容]NULL\r\n[是否反向]0\r\n"), std::string::npos);
    EXPECT_NE(text.find("[端口号]31\r\n[控制内容]停止\r\n[是否反向]1\r\n"), std::string::npos);
}

}  // namespace
