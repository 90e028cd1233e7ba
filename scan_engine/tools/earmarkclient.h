#pragma once
// A headless client of the scan engine's ear-mark members: it creates the engine by its ProgID, as any
// automation client does, prepares it (`e_Initlize`), loads a template (`e_setPrintInfo`) and hands it the
// tags (`e_PrintEarMark`). It hosts the engine without windows: message boxes go to standard error with
// their default answer, no stop key is ever held, and the counter is virtual (one microsecond per reading),
// so the engine's busy waits cost no real time.
#include "platform/com/hostservices.h"
#include "platform/com/vorkelinterface.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct CEarTag {
    std::array<uint8_t, 32> m_Code{};  // the 16 x 16 modules, row 0 first
    std::string m_Number1;
    std::string m_Number2;
};

// The most tags one call takes.
constexpr size_t kMostTags = 100;

// A tags file: one tag a line, "<code image><TAB><number 1><TAB><number 2>"; a code image path is taken
// from the file's own folder unless it is absolute. Empty lines are passed over.
bool ReadTagsFile(const std::string& path, std::vector<CEarTag>& tags, std::string& error);

class CHeadlessHost final : public CHostServices {
public:
    EMsgBoxAnswer MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                             EMsgBoxIcon icon) override;
    bool IsKeyDown(EHostKey) override { return false; }
    void PumpMessages() override;
    int64_t CounterFrequency() override { return 1000000; }
    int64_t CounterNow() override { return m_Counter.fetch_add(1); }

    // Runs at every pump (the engine pumps after each laser-off).
    void SetPump(std::function<void()> pump) { m_Pump = std::move(pump); }

private:
    std::function<void()> m_Pump;
    std::atomic<int64_t> m_Counter{0};
};

class CEarMarkClient {
public:
    CEarMarkClient() = default;
    ~CEarMarkClient();
    CEarMarkClient(const CEarMarkClient&) = delete;
    CEarMarkClient& operator=(const CEarMarkClient&) = delete;

    // COM on this thread and the engine from the class table of `programFolder`.
    bool Create(const std::string& programFolder, std::string& error);
    bool Initialize(std::string& error);
    bool SetTemplate(const std::string& templateFile, std::string& error);
    // At most `kMostTags` tags, each with its 32 code bytes.
    bool PrintTags(const std::vector<CEarTag>& tags, std::string& error);

private:
    // False with the engine's error description when the call failed.
    static bool Succeeded(HRESULT hr, const char* member, std::string& error);

    _vorkel_dll* m_pEngine = nullptr;
    bool m_bComStarted = false;
};
