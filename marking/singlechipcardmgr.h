#pragma once
// Offline marking controller cards and the COM port of each; the scan-engine client hands the ports of the
// cards in use to the engine at the start of every marking job.
#include "core/module.h"

#include <array>
#include <cstdint>

struct CSinglechipCard {
    int m_Com = 1;
};

class CSinglechipCardMgr : public CModule {
public:
    static constexpr int kMaxCardCnt = 10;

    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 18; }
    void WriteSettingsReport(std::ostream& os) override;

    // 0x80 | port for a card in use (bit 7 marks it); 0 for a card beyond the count and, with an "[Error]"
    // line, for a port outside 1..127, which the byte cannot carry.
    uint8_t GetCardCom(int idx);
    // m_CardCnt limited to the table's 0..10 cards.
    int GetUsedCardCnt() const;

    int m_CardCnt = 1;  // takes effect after a restart
    std::array<CSinglechipCard, kMaxCardCnt> m_CardVec;
};

extern CSinglechipCardMgr* g_pSinglechipCardMgr;
