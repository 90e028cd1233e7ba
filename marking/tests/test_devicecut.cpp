/*
 * Tests the cutting module CDeviceCut: its module id, default delays and settings report, the
 * property group it builds, the ready-state check with its message and log lines, and the virtual
 * laser switch and point collection.
 */
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "marking/devicecut.h"
#include "marking/tests/markingtest.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/objpoint.h"

#include <sstream>

namespace {

class DeviceCutTest : public MarkingTest {};

TEST_F(DeviceCutTest, DefaultsIdAndTheReport)
{
    CDeviceCut cut;
    EXPECT_EQ(cut.GetModuleId(), 9);
    EXPECT_EQ(cut.m_DelayAfterOpenLaser, 3000);
    EXPECT_EQ(cut.m_DelayAfterCloseLaser, 1000);
    EXPECT_FALSE(cut.IsReady());
    std::ostringstream os;
    cut.WriteSettingsReport(os);
    EXPECT_EQ(os.str(), "[模块] [CDeviceCut]------------------------------------------------\r\n"
                        "[开激光后延时(毫秒)][m_DelayAfterOpenLaser] = 3000\r\n"
                        "[关激光后延时(毫秒)][m_DelayAfterCloseLaser] = 1000\r\n");
}

TEST_F(DeviceCutTest, ThePageShowsBothDelaysToEveryLevel)
{
    g_pAuthorityMgr->SetCurLevel(0);
    CDeviceCut cut;
    // Collect mode is switched off for the build and restored after, and the map items the build
    // added are deleted so later tests start from an empty map.
    bool bPrev = g_DevicePropertieMap.IsCollectMode();
    g_DevicePropertieMap.SetCollectMode(false);
    std::unique_ptr<CPropertyGridProperty> pGroup(cut.CreatePropertyGroup());
    EXPECT_EQ(pGroup->GetName(), "切割");
    EXPECT_EQ(pGroup->GetSubItemsCount(), 2u);
    g_DevicePropertieMap.DeleteMapItems();
    g_DevicePropertieMap.SetCollectMode(bPrev);
}

// A fresh module is not ready: CheckReady fails and shows the message once; after SetReady(true)
// it passes without a second box.
TEST_F(DeviceCutTest, ReadyStateIsLoggedAndCheckedWithTheMessage)
{
    CDeviceCut cut;
    EXPECT_FALSE(cut.CheckReady());
    EXPECT_EQ(m_Ui.Messages(), std::vector<std::string>{"设备未处于准备状态,请先初始化设备!"});
    cut.SetReady(false);
    EXPECT_TRUE(m_Log.HasLine("[Error]设备准备状态--ERROR") || m_Log.Mentions("设备准备状态--ERROR"));
    cut.SetReady(true);
    EXPECT_TRUE(m_Log.Mentions("设备准备状态--OK"));
    EXPECT_TRUE(cut.CheckReady());
    EXPECT_EQ(m_Ui.Messages().size(), 1u);
}

TEST_F(DeviceCutTest, PointObjectsGiveTheirPositionsAndTheLaserStepsReachTheDeviceSlot)
{
    // Records SwitchLaser calls, so LaserOn and LaserOff are seen to pass true and then false
    // through that virtual.
    struct CRecordingCut : CDeviceCut {
        void SwitchLaser(bool bOn) override { m_Switches.push_back(bOn); }
        std::vector<bool> m_Switches;
    } cut;
    cut.LaserOn();
    cut.LaserOff();
    EXPECT_EQ(cut.m_Switches, (std::vector<bool>{true, false}));
    CObjList list;
    auto* p1 = new CObjPoint;
    p1->SetPt(1, 2);
    list.AddNewObj(p1);
    list.AddNewObj(new CObjPline);
    auto* p2 = new CObjPoint;
    p2->SetPt(-3, 4.5);
    list.AddNewObj(p2);
    std::vector<Dbxy> pts;
    // The polyline between the points contributes nothing: only point objects give positions, in
    // list order.
    cut.CollectPointObjPts(list, pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_DOUBLE_EQ(pts[0].x, 1);
    EXPECT_DOUBLE_EQ(pts[0].y, 2);
    EXPECT_DOUBLE_EQ(pts[1].x, -3);
    EXPECT_DOUBLE_EQ(pts[1].y, 4.5);
}

}  // namespace
