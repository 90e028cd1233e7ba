#pragma once
// Items of a variable text: fixed pieces, serial numbers, parts of the current date and of the current time
// (read from the program clock). Items are shared through Sptr and copied with Clone. Main thread only.
#include <string>

class CValStrBase {
public:
    enum Type { TYPE_FIXED = 0, TYPE_SN = 1, TYPE_DATE = 2, TYPE_TIME = 3, TYPE_NONE = 4 };

    virtual ~CValStrBase() = default;
    // A new copy (ownership to the caller); the base has none.
    virtual CValStrBase* Clone() const { return nullptr; }
    // "Text", "SN", "Date" or "Time".
    virtual std::string GetTypeName() const { return ""; }
    virtual void SetStr(const std::string& text) { m_Str = text; }
    // Moves the item on to its next value (serial numbers only).
    virtual void Increase() {}
    virtual std::string GetStr() { return m_Str; }

    int GetType() const { return m_Type; }
    // "固定文本", "序列号", "日期", "时间"; empty for any other type.
    static std::string GetTypeDisplayName(int type);

protected:
    // A text of one character gets a leading "0".
    static std::string PadOneChar(const std::string& text);

    std::string m_Str = "TEXT";
    int m_Type = TYPE_NONE;
};

class CValStrFixed : public CValStrBase {
public:
    CValStrFixed() { m_Type = TYPE_FIXED; }
    CValStrBase* Clone() const override { return new CValStrFixed(*this); }
    std::string GetTypeName() const override { return "Text"; }
};

// A counter shown with leading zeros up to the digit count of its maximum.
class CValStrSN : public CValStrBase {
public:
    CValStrSN() { m_Type = TYPE_SN; }
    CValStrBase* Clone() const override { return new CValStrSN(*this); }
    std::string GetTypeName() const override { return "SN"; }
    // Adds the step; a sum beyond the range of int stays at the last number that fits.
    void Increase() override;
    std::string GetStr() override;

    int m_Min = 0;
    int m_Max = 9999;
    int m_Cur = 1;
    int m_Step = 1;
    int m_MarkCnt = 1;     // marks per number (kept, not counted)
    int m_CurMarkCnt = 0;  // marks of the current number (kept, not counted)
};

class CValStrDate : public CValStrBase {
public:
    enum { KIND_CNT = 7 };
    CValStrDate() { m_Type = TYPE_DATE; }
    CValStrBase* Clone() const override { return new CValStrDate(*this); }
    std::string GetTypeName() const override { return "Date"; }
    // The date part of the kind: 0 four-digit year, 1 two-digit year, 2 month, 3 day, 5 weekday (0 Sunday);
    // kinds 4 and 6 and unknown kinds give an empty text.
    std::string GetStr() override;
    // "年", "年", "月", "日", "天", "星期", "周"; empty for an unknown kind.
    static std::string GetKindDisplayName(int kind);

    int m_DateType = 0;
};

class CValStrTime : public CValStrBase {
public:
    enum { KIND_CNT = 6 };
    CValStrTime() { m_Type = TYPE_TIME; }
    CValStrBase* Clone() const override { return new CValStrTime(*this); }
    std::string GetTypeName() const override { return "Time"; }
    // 0 hour (0-23), 1 hour modulo 12, 2 minute, 3 second, 4 "AM"/"PM", 5 "am"/"pm".
    std::string GetStr() override;
    static std::string GetKindDisplayName(int kind);

    int m_TimeType = 0;
};
