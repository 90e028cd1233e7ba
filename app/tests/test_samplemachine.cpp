// The sample machine of the first use (scripts/sample-machine) is one machine: every position its line, its
// platform and its camera take an axis to lies between that axis's limit switches, as its motion card's
// configuration places them, once "初始化" has homed the machine.
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/authoritymgr.h"
#include "core/modulemgr.h"
#include "core/tests/tempdir.h"
#include "marking/laser.h"
#include "marking/workareamgr.h"
#include "motion/cameralumivex.h"
#include "motion/motioncard_pci1245.h"
#include "motion/motor.h"
#include "motion/platformxy.h"
#include "production/program_qm_zq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// One axis's switches in the card's configuration, in pulses of the card.
struct CAxisSwitches {
    double m_Neg = 0;
    double m_Pos = 0;
};

// The "Axis<n>.PosLimit=" and "Axis<n>.NegLimit=" lines of PCI_1245.cfg.
std::map<int, CAxisSwitches> ReadCardSwitches(const std::string& path)
{
    std::map<int, CAxisSwitches> axes;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        int axis = 0;
        char key[32] = {};
        double value = 0;
        if (std::sscanf(line.c_str(), "Axis%d.%31[A-Za-z]=%lf", &axis, key, &value) != 3)
            continue;
        if (std::string(key) == "PosLimit")
            axes[axis].m_Pos = value;
        else if (std::string(key) == "NegLimit")
            axes[axis].m_Neg = value;
    }
    return axes;
}

// Where an axis can stand on the initialised machine (mm): between its switches, seen from the origin that the
// initialisation makes of the switch it homes on, moved by the motor's origin offset.
struct CTravel {
    double m_Min = 0;
    double m_Max = 0;
};

CTravel TravelOf(const CMotor& motor, const CAxisSwitches& switches)
{
    const double pulse = motor.GetOnePulseDis();
    const double origin = (motor.GetFindOriginDir() ? switches.m_Pos : switches.m_Neg) * pulse +
                          motor.GetOriginOffsetDis();
    return {switches.m_Neg * pulse - origin, switches.m_Pos * pulse - origin};
}

void ExpectWithin(const std::string& what, double coord, const CTravel& travel)
{
    EXPECT_TRUE(coord >= travel.m_Min && coord <= travel.m_Max)
        << what << " = " << coord << " mm, the axis travels from " << travel.m_Min << " to " << travel.m_Max;
}

// The platform target that brings `pt` of the drawing to `tool` (as CPlatformXY::MovePtToPt takes it).
Dbxy PlatformTarget(const Dbxy& pt, const Dbxy& tool) { return {tool.x - pt.x, pt.y - tool.y}; }

void ExpectInSafeBox(const std::string& what, const Dbxy& target, const DbRect& box)
{
    EXPECT_TRUE(IsPtInRect(target, box)) << what << " needs the platform at (" << target.x << ", " << target.y
                                         << "), its safe box is x " << box.left << " .. " << box.right << ", y "
                                         << box.bottom << " .. " << box.top;
}

TEST(SampleMachine, EveryPositionOfTheLinePlatformAndCameraLiesWithinTheAxesTravel)
{
    RunStartupScenario([] {
        CTempDir dir;
        std::filesystem::copy(DORVI_SAMPLE_MACHINE, dir.Path(), std::filesystem::copy_options::recursive);
        InstallProgramServices();
        InstallModuleLists();
        // The settings pages hold every parameter only for the factory level.
        g_pAuthorityMgr->SetCurLevel(3);
        CModuleMgr* const managers[] = {&g_ModuleDrawMgr, &g_ModuleDeviceMgr};
        for (CModuleMgr* pMgr : managers) {
            pMgr->RegisterModules();
            pMgr->LoadAllParams();
        }
        const MotionCard_PCI1245& card = *g_pMotionCard;
        const std::map<int, CAxisSwitches> switches =
            ReadCardSwitches(dir.File("Parameter/MotionCard_PCI1245/PCI_1245.cfg"));
        ASSERT_TRUE(card.m_XYFindOriginByLimit) << "X, X2 and Y home on a limit switch";
        const struct {
            CMotor* m_pMotor;
            int m_Axis;
        } motors[] = {{g_pMotorX, card.m_MotorXAsixIdx}, {g_pMotorX2, card.m_MotorX2AsixIdx},
                      {g_pMotorY, card.m_MotorYAsixIdx}};
        std::map<CMotor*, CTravel> travel;
        for (const auto& m : motors) {
            SCOPED_TRACE("motor " + m.m_pMotor->GetName());
            ASSERT_EQ(switches.count(m.m_Axis), 1u) << "axis " << m.m_Axis << " in PCI_1245.cfg";
            const CAxisSwitches& s = switches.at(m.m_Axis);
            ASSERT_LT(s.m_Neg, s.m_Pos);
            ASSERT_FALSE(m.m_pMotor->IsReverseDir());
            EXPECT_GE(std::fabs(m.m_pMotor->GetReverseMoveDis()), (s.m_Pos - s.m_Neg) * m.m_pMotor->GetOnePulseDis())
                << "the homing reaches its switch from anywhere";
            travel[m.m_pMotor] = TravelOf(*m.m_pMotor, s);
            ExpectWithin("the origin", 0, travel[m.m_pMotor]);
        }

        const CProgram_QM_ZQ& line = *g_pProgram_QM_ZQ;
        ExpectWithin("m_MotorXLoadCoord", line.m_MotorXLoadCoord, travel[g_pMotorX]);
        ExpectWithin("m_MotorXWaitCoord", line.m_MotorXWaitCoord, travel[g_pMotorX]);
        ExpectWithin("m_MotorXUnLoadCoord", line.m_MotorXUnLoadCoord, travel[g_pMotorX]);
        ExpectWithin("m_MotorX2LoadCoord", line.m_MotorX2LoadCoord, travel[g_pMotorX2]);
        ExpectWithin("m_MotorXWaitCoord", line.m_MotorXWaitCoord, travel[g_pMotorX2]);
        ExpectWithin("m_MotorX2UnLoadCoord", line.m_MotorX2UnLoadCoord, travel[g_pMotorX2]);
        const struct {
            const char* m_Track;
            double m_Start, m_End, m_Safe;
        } zones[] = {
            {"track 1", line.m_Track1DangerCoordStart, line.m_Track1DangerCoordEnd, line.m_Track1SafeCoord},
            {"track 2", line.m_Track2DangerCoordStart, line.m_Track2DangerCoordEnd, line.m_Track2SafeCoord},
        };
        for (const auto& z : zones) {
            SCOPED_TRACE(z.m_Track);
            ExpectWithin("the Y danger zone's start", z.m_Start, travel[g_pMotorY]);
            ExpectWithin("the Y danger zone's end", z.m_End, travel[g_pMotorY]);
            ExpectWithin("the Y safe coordinate", z.m_Safe, travel[g_pMotorY]);
            EXPECT_LE(z.m_Start, z.m_End);
            EXPECT_TRUE(z.m_Safe < z.m_Start || z.m_Safe > z.m_End) << "the safe coordinate lies outside the zone";
        }

        // Platform targets stay in the safe box, and the safe box within the travel of X, X2 and Y.
        const CPlatformXY& platform = *g_pPlatformXY;
        ASSERT_TRUE(platform.m_bUsed && platform.m_bUseMoveRange);
        const DbRect box = platform.GetSafeRect();
        for (CMotor* pX : {g_pMotorX, g_pMotorX2}) {
            ExpectWithin("the safe box's left", box.left, travel[pX]);
            ExpectWithin("the safe box's right", box.right, travel[pX]);
        }
        ExpectWithin("the safe box's bottom", box.bottom, travel[g_pMotorY]);
        ExpectWithin("the safe box's top", box.top, travel[g_pMotorY]);
        ExpectInSafeBox("the product point", PlatformTarget({0, 0}, platform.GetProductPoint()), box);

        // Every point of the work area, on either track, reaches the camera's field of view and the galvo.
        const DbRect area = g_pWorkAreaMgr->GetWorkRect();
        const struct {
            const char* m_Name;
            Dbxy m_Pos;
        } tools[] = {{"the camera", g_pCameraLumivex->GetFovCenter()}, {"the galvo", g_pLaser->GetLaserCoord()}};
        for (const Dbxy& trackOffset : {Dbxy(0, 0), line.GetTrack2Offset()}) {
            for (const Dbxy& corner : {Dbxy(area.left, area.bottom), Dbxy(area.left, area.top),
                                       Dbxy(area.right, area.bottom), Dbxy(area.right, area.top)}) {
                const Dbxy pt(corner.x + trackOffset.x, corner.y + trackOffset.y);
                for (const auto& tool : tools)
                    ExpectInSafeBox("(" + std::to_string(pt.x) + ", " + std::to_string(pt.y) + ") under " +
                                        tool.m_Name,
                                    PlatformTarget(pt, tool.m_Pos), box);
            }
        }
    });
}

}  // namespace
