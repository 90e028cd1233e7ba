/*
 * Holds the number of offline cards and the COM port of each, declares them as settings that
 * appear per card only while the card lies within the count, and packs a card's port into the byte
 * the engine takes.
 */
#include "marking/singlechipcardmgr.h"

#include "core/logmgr.h"
#include "core/paramdecl.h"

#include <algorithm>

CSinglechipCardMgr* g_pSinglechipCardMgr = new CSinglechipCardMgr;

// For example, a count of 12 gives 10 and a count of -1 gives 0, so callers never index past the
// array.
int CSinglechipCardMgr::GetUsedCardCnt() const { return std::clamp(m_CardCnt, 0, kMaxCardCnt); }

uint8_t CSinglechipCardMgr::GetCardCom(int idx)
{
    if (idx < 0 || idx >= GetUsedCardCnt())
        return 0;
    const int com = m_CardVec[idx].m_Com;
    // Port 5 becomes 0x85; port 128 or higher would collide with the marker bit, so it yields 0.
    if (com < 1 || com > 127) {
        GetLog().Log("脱机卡" + std::to_string(idx + 1) + "串口号无效: " + std::to_string(com), 1);
        return 0;
    }
    return static_cast<uint8_t>(0x80 | com);
}

// Every card is declared; only the first m_CardCnt exist, counted after m_CardCnt was loaded.
void CSinglechipCardMgr::DeclareParams(CParamDecls& decls)
{
    decls.Section("SinglechipCard");
    decls.Add("m_CardCnt", m_CardCnt, "脱机卡数量", "当前设备使用脱机卡的个数,修改后需要重启软件", 3);
    for (int i = 0; i < kMaxCardCnt; ++i) {
        // The count is read each time the lambda is asked, not when the declaration is made.
        auto inUse = [this, i] { return i < GetUsedCardCnt(); };
        decls.SubGroup("脱机卡" + std::to_string(i + 1));
        decls.ReportOnly("拖机卡", "m_CardVec", i).ExistsWhen(inUse);
        decls.Add("m_CardVec_Com_" + std::to_string(i + 1), m_CardVec[i].m_Com, "串口号", "拖机卡使用的串口号", 3)
            .Report()
            .ExistsWhen(inUse);
    }
}

CPropertyGridProperty* CSinglechipCardMgr::CreatePropertyGroup()
{
    return CreateDeclaredGroup(*this, "脱机控制卡", g_DevicePropertieMap);
}

void CSinglechipCardMgr::WriteSettingsReport(std::ostream& os)
{
    WriteDeclaredReport(os, "CSinglechipCardMgr", DeclaredParams(*this));
}
