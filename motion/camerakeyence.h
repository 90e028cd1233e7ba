#pragma once
// Keyence vision controller: finds the mark itself and answers over TCP port 8500. Commands are ASCII ended
// by CR and sent with their terminating zero byte; one connection per exchange.
#include "motion/camera.h"

#include <cstdint>
#include <string>

class CCameraKeyence : public CCamera {
public:
    static constexpr uint16_t kPort = 8500;
    static constexpr int kAnswerMs = 500;
    static constexpr int kReplyMax = 100;

    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 19; }
    void WriteSettingsReport(std::ostream& os) override;

    // Trigger "T1" and read x, y of the found mark; false when nothing usable came back.
    bool Catch(Dbxy& pt) override;
    // The field-of-view centre with the top-left reference corner.
    Dbxy GetCoord() override;
    bool LightOn();
    bool LightOff();
    // False when the controller cannot be reached; ids other than 1 and 2 send nothing.
    bool ChangeCCDScreen(int id);

    // A trigger reply: "T1" (first character 'T' or second '1'), then comma-separated numbers, x and y first.
    static bool ParseCatchReply(const std::string& reply, Dbxy& pt);

    std::string m_IPAddrStr = "192.168.0.10";

private:
    void DeclareSpecialParams(CParamDecls& decls) override;
    bool SendCmd(const std::string& cmd);
    // Send (nothing for an empty command), wait for the controller, and the bytes received (at most
    // kReplyMax); the connection stays open.
    std::string Exchange(const std::string& cmd);
};

extern CCameraKeyence* g_pCameraKeyence;
