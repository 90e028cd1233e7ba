/*
 * Runs one galvo marking job through the scan-engine client. It checks the PCI card and the cut
 * speed through the marking services, initialises the engine with the low byte of each output
 * bank, sends pen 0's values and starts marking. It then sends the lists and closes the job in the
 * way the card needs. A stop after any list keeps the later lists from being sent, but EndJob
 * still runs before false is returned.
 */
#include "marking/pcimark.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "core/numbertext.h"
#include "marking/dorvivbdllmgr.h"
#include "marking/markparmgr.h"
#include "marking/mirror.h"
#include "platform/com/hostservices.h"

namespace {

// StartMarkPci and SetMarkParam both check the cut speed and both throw with this text.
const char* const kNoCutSpeed = "Func : StartMarkPci ---->Cut Speed Not Available";

// Program file 0 of the offline cards, stored for head 1 and then sent with the file table and the run command.
constexpr int32_t kOfflineFileNo = 0;
// These three go to MarkingEnd in the same argument positions as the 1, 8, 1 of the PCI call.
constexpr int32_t kOfflineFileAll = 1;
constexpr int32_t kMarkM = 8;
constexpr int32_t kSel = 1;

}  // namespace

bool CPciMark::StartMarkPci(const PolylineList& listA, const PolylineList& listB, int repeat)
{
    GetLog().Log("StartMarkPci", 2);
    CMarkingServices& services = GetMarkingServices();
    if (!services.IsPciCardInit())
        throw CExceptionMsg("Func : StartMarkPci ---->Pci Card Not Init");
    // Checked here, before the card is touched, so a missing speed throws before VbIniCard;
    // SetMarkParam checks again because it is public.
    if (!services.GetCutSpeed())
        throw CExceptionMsg(kNoCutSpeed);
    CDorviVbDllMgr client;
    // Only the low byte of each bank goes to the engine, e.g. a state of 0x1234 is passed as 0x34.
    int low = services.GetPciOutPortState(true) & 0xFF;
    int high = services.GetPciOutPortState(false) & 0xFF;
    client.VbIniCard(low, high);
    SetMarkParam(client);
    client.MarkingStart();
    // The result is kept so that EndJob closes the job whether or not a stop ended it.
    const bool bMarked = MarkLists(client, listA, listB, repeat);
    EndJob(client);
    if (!bMarked)
        GetLog().Log("Func : StartMarkPci ---->Mark Stopped", 1);
    return bMarked;
}

bool CPciMark::MarkLists(CDorviVbDllMgr& client, const PolylineList& listA, const PolylineList& listB, int repeat)
{
    // With repeat 0 or less, list A is never sent, while list B still is.
    for (int i = 0; i < repeat; ++i) {
        client.MarkingData(listA);
        if (TakeJobStopped())
            return false;
    }
    // An empty list B gives no Marking_data call at all.
    if (!listB.empty()) {
        client.MarkingData(listB);
        if (TakeJobStopped())
            return false;
    }
    return true;
}

void CPciMark::SetMarkParam(CDorviVbDllMgr& client)
{
    const std::optional<int> cutSpeed = GetMarkingServices().GetCutSpeed();
    if (!cutSpeed)
        throw CExceptionMsg(kNoCutSpeed);
    // This makes pen 0 the current pen for the rest of the program, not only for this job.
    g_pMarkParMgr->SetCurIdx(0);
    CMarkPar pen = g_pMarkParMgr->GetMarkPar(0);
    CVbMarkPara par;
    par.m_Ms = static_cast<float>(*cutSpeed);
    par.m_Mms = pen.m_MoveSpeed;
    par.m_Tcf = pen.m_Tcf;
    par.m_Tch = pen.m_Tch;
    par.m_Tof = pen.m_Tof;
    par.m_Toh = pen.m_Toh;
    // The step comes from the galvo settings, not from the pen.
    par.m_Su = g_pMirror->GetMirrorStep();
    par.m_LaserPower = pen.m_LaserPower;
    par.m_LaserFre = pen.m_LaserFre;
    par.m_LaserMaxPower = pen.m_MaxLaserPower;
    par.m_DrTime = pen.m_DrTime;
    GetLog().Log("Fuc:SetMarkParam : [CutSpeed] = [" + FormatLf(par.m_Ms) + "] ", 0);
    GetLog().Log("Fuc:SetMarkParam : [laserfre] = [" + FormatLf(par.m_LaserFre) + "] ,[laserpower] = [" +
                     FormatLf(par.m_LaserPower) + "] ,[maxlaserpower] = [" + FormatLf(par.m_LaserMaxPower) + "]",
                 0);
    client.MarkingPara(par);
}

void CPciMark::EndJob(CDorviVbDllMgr& client)
{
    if (client.GetCard() != CDorviVbDllMgr::kOfflineCard) {
        // The PCI path only brings the galvo home; it reads no argument.
        client.MarkingEnd(-1, 1, 8, 1, 0, nullptr);
        return;
    }
    // The offline path calls MarkingEnd twice; only the second call, with -1 in the head position,
    // is checked, and any answer other than 1 throws.
    client.MarkingEnd(kOfflineFileNo, kOfflineFileAll, kMarkM, kSel, 0, nullptr);
    if (client.MarkingEnd(kOfflineFileNo, kOfflineFileAll, kMarkM, kSel, -1, nullptr) != 1)
        throw CExceptionMsg("Func : StartMarkPci ---->Offline Card Transfer Failed");
}
