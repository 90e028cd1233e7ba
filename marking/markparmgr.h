#pragma once
// Marking pens (module id 32): 100 pens, each one set of galvo marking parameters and a display colour, the
// current pen number, the pen table file "\Parameter\MarkPar\MarkPar.par" and the pens' mark-file blocks.
// Drawing objects get their colours and the current pen through the pen provider this module implements.
// All operations are safe between threads (one lock); the table always holds exactly 100 pens.
#include "core/drawcontext.h"
#include "core/module.h"
#include "core/numbertext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// One pen. The field order is the record layout of MarkPar.par (11 fields of 4 bytes).
struct CMarkPar {
    COLORREF m_Color = 0xF0F0F0;
    float m_Speed = 100.0f;        // marking speed, mm/s
    float m_MoveSpeed = 500.0f;    // jump speed, mm/s
    int32_t m_Tcf = 20;            // delay before laser off, µs
    int32_t m_Tch = 70;            // delay after laser off, µs
    int32_t m_Tof = 100;           // delay before laser on, µs
    int32_t m_Toh = 80;            // delay after laser on, µs
    int32_t m_DrTime = 30;         // corner delay, µs
    float m_LaserFre = 10.0f;      // kHz
    float m_LaserPower = 40.0f;    // %
    float m_MaxLaserPower = 150.0f;

    bool operator==(const CMarkPar&) const = default;
};

// One number field of the pen pane: its caption, the pen member it fills (a float or an int member) and the
// values it takes.
struct CMarkParField {
    const char* m_Caption;
    float CMarkPar::*m_pFloat;
    int32_t CMarkPar::*m_pInt;
    CNumberRange m_Range;

    double GetValue(const CMarkPar& par) const;
    bool IsInRange(const CMarkPar& par) const { return m_Range.Contains(GetValue(par)); }
    // The text as the field's value into the pen: false (pen unchanged) for a text that is no number of the
    // field's kind (a whole number for an int member) or lies outside the range.
    bool ReadText(const std::string& text, CMarkPar& par) const;
};

class CMarkParMgr : public CModule {
public:
    // The values a pen takes: speeds within what the card moves at (mm/s), delays within what it waits (µs),
    // power as a percentage; the frequency takes CLaserDeviceMgr::kFreRange (kHz).
    static constexpr CNumberRange kSpeedRange{1, 15000};
    static constexpr CNumberRange kDelayRange{0, 65535};
    static constexpr CNumberRange kPowerRange{0, 100};
    static constexpr int kPenCnt = 100;
    // The nine fields of the pen pane, in its order: speed, jump speed, the four laser delays (on before, on
    // after, off before, off after), corner delay, frequency, power.
    static const std::array<CMarkParField, 9>& GetFields();
    // The first field of the pen outside its range, or null.
    static const CMarkParField* FindFieldOutOfRange(const CMarkPar& par);
    static constexpr size_t kRecordSize = 44;  // bytes of one pen in MarkPar.par
    static constexpr int kPenBegin = 17;       // tags of a pen block in a mark file
    static constexpr int kPenEnd = 18;

    // 100 default pens with the preset colours of pens 0 to 20; nothing is read.
    CMarkParMgr();
    ~CMarkParMgr() override;

    int GetModuleId() override { return 32; }
    void SaveToDocument(std::vector<TaggedValue>& values) override;
    void LoadFromDocument(TaggedValueBlock& block) override;

    // ---- The drawing objects' pens. Black for a pen number outside 0..99.
    COLORREF GetPenColor(int idx);
    int GetCurIdx();

    static bool IsValidPen(int idx) { return idx >= 0 && idx < kPenCnt; }
    // A copy of the pen; the default pen for a number outside 0..99.
    CMarkPar GetMarkPar(int idx);
    // A copy of the current pen.
    CMarkPar GetCurMarkPar();
    // False (nothing changed) for a number outside 0..99.
    bool SetCurIdx(int idx);
    // Stores the pen and saves MarkPar.par. False when the number is outside 0..99 or a field outside its range
    // (nothing changed, logged), or when the file could not be written (the pen keeps the new values).
    bool SetMarkPar(int idx, const CMarkPar& par);
    // Stores the record in the current pen and saves MarkPar.par; false as SetMarkPar.
    bool SetCurMarkPar(const CMarkPar& par);
    // Decimal pen numbers, one a row.
    void FillPenList(std::vector<std::string>& rows) const;
    // Writes (bSave) or reads MarkPar.par. A missing file keeps the pens; one that is not 100 whole records
    // keeps them too and logs an error line. False when nothing was written or read.
    bool SaveLoadFile(bool bSave);
    float GetPen0LaserPower();
    // Only for a power strictly between 1 and 100.
    void SetPen0LaserPower(double power);

    // The whole table as MarkPar.par holds it, and back: false (nothing changed) for bytes that are not 100
    // whole records; a record holding a value that is no number (NaN, inf) or a field outside its range leaves
    // its pen as it was and is logged, the other pens are read.
    std::vector<uint8_t> EncodeTable();
    bool DecodeTable(const std::vector<uint8_t>& bytes);
    static std::string GetFilePath();

    // Called on the calling thread after a mark file replaced pen values (the pen pane shows them again).
    void SetPensChangedFunc(std::function<void()> func);

private:
    bool SaveFileLocked();
    void NotifyPensChanged();

    std::mutex m_Mutex;
    std::vector<CMarkPar> m_ParVec;
    int m_CurIdx = 0;
    std::function<void()> m_PensChanged;
};

extern CMarkParMgr* g_pMarkParMgr;
