/*
 * Keeps the pen table of kPenCnt CMarkPar entries behind one mutex and moves it between
 * MarkPar.par, the byte blob of EncodeTable and DecodeTable, and the mark-file pen blocks. The
 * nine field descriptors from GetFields carry each editable value's range; FindFieldOutOfRange
 * checks text edits, stores and every load, so a pen that fails keeps its previous values. Each
 * change made through SetMarkPar or SetCurMarkPar writes the whole file, and a document load ends
 * by running the pens-changed callback outside the lock.
 */
#include "marking/markparmgr.h"

#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/numberrange.h"
#include "marking/laserdevicemgr.h"
#include "objects/taggedfile.h"
#include "platform/system/archive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CMarkParMgr* g_pMarkParMgr = new CMarkParMgr;

namespace {

// Pens take these colours in order, starting from pen 0; any pen past the end of this table keeps
// CMarkPar's default colour.
constexpr COLORREF kPresetColors[] = {
    0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x7D7DFF, 0x00007D, 0x7D007D, 0x7D7D00, 0x577AB9, 0x0EC9FF,
    0x1DE6B5, 0xEAD999, 0xBE9270, 0xE7BFC8, 0xCC483F, 0xA449A3, 0x4CB122, 0x7F7F7F, 0x0A0A0A, 0xFFFFFF,
};
// Values of one pen block: speed, jump speed, five delays, frequency, power.
constexpr int kBlockValueCnt = 9;

// Floats are stored as their raw 32-bit pattern, so each value reads back bit for bit, non-finite
// values included.
uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void WritePen(CArchive& ar, const CMarkPar& par)
{
    ar.WriteColor(par.m_Color);
    ar.WriteUInt32(FloatBits(par.m_Speed));
    ar.WriteUInt32(FloatBits(par.m_MoveSpeed));
    ar.WriteInt(par.m_Tcf);
    ar.WriteInt(par.m_Tch);
    ar.WriteInt(par.m_Tof);
    ar.WriteInt(par.m_Toh);
    ar.WriteInt(par.m_DrTime);
    ar.WriteUInt32(FloatBits(par.m_LaserFre));
    ar.WriteUInt32(FloatBits(par.m_LaserPower));
    ar.WriteUInt32(FloatBits(par.m_MaxLaserPower));
}

CMarkPar ReadPen(CArchive& ar)
{
    // Fields must be read in WritePen's order; changing one function without the other shifts
    // every later field and every later pen.
    CMarkPar par;
    par.m_Color = ar.ReadColor();
    par.m_Speed = BitsFloat(ar.ReadUInt32());
    par.m_MoveSpeed = BitsFloat(ar.ReadUInt32());
    par.m_Tcf = ar.ReadInt();
    par.m_Tch = ar.ReadInt();
    par.m_Tof = ar.ReadInt();
    par.m_Toh = ar.ReadInt();
    par.m_DrTime = ar.ReadInt();
    par.m_LaserFre = BitsFloat(ar.ReadUInt32());
    par.m_LaserPower = BitsFloat(ar.ReadUInt32());
    par.m_MaxLaserPower = BitsFloat(ar.ReadUInt32());
    return par;
}

// Every field within its range and a finite maximum power.
bool IsReadablePen(const CMarkPar& par)
{
    // The maximum power is not among the nine fields, so it is checked on its own, and only for
    // being finite.
    return !CMarkParMgr::FindFieldOutOfRange(par) && std::isfinite(par.m_MaxLaserPower);
}

// False, logged, for a pen with a field outside its range: the table holds only pens that read back.
bool IsStorablePen(const CMarkPar& par)
{
    const CMarkParField* pField = CMarkParMgr::FindFieldOutOfRange(par);
    if (pField)
        GetLog().Log(std::string("笔参数超出范围,未保存: ") + pField->m_Caption, 1);
    return !pField;
}

// A block value as a number whichever kind it was stored as.
double BlockDouble(const TaggedValueBlock& block, int idx)
{
    const TaggedValue& v = block.GetValue(idx);
    return v.m_Kind == TaggedValue::KIND_INT ? v.m_Int : v.m_Double;
}

int BlockInt(const TaggedValueBlock& block, int idx)
{
    const TaggedValue& v = block.GetValue(idx);
    // The cast truncates a double toward zero: 12.7 gives 12.
    return v.m_Kind == TaggedValue::KIND_DOUBLE ? static_cast<int>(v.m_Double) : v.m_Int;
}

// The pen values of a block; false (pen unchanged) for a block too short, holding a value that its field cannot
// hold (the five delays are ints, the others floats) or one outside its field's range.
bool ReadPenBlock(const TaggedValueBlock& block, CMarkPar& par)
{
    const int first = block.GetBeginIdx();
    if (block.GetEndIdx() - first + 1 < kBlockValueCnt)
        return false;
    // Indices 0, 1, 7 and 8 are speed, jump speed, frequency and power, which are floats; indices
    // 2 to 6 are the delays in SaveToDocument's order Tcf, Tch, Tof, Toh, DrTime.
    for (int i : {0, 1, 7, 8})
        if (!FitsFloat(BlockDouble(block, first + i)))
            return false;
    for (int i = 2; i <= 6; ++i)
        if (!FitsInt(BlockDouble(block, first + i)))
            return false;
    // Values are filled into a copy, which is stored only when every field is within its range;
    // colour and maximum power keep par's values, and values after the ninth are ignored.
    CMarkPar read = par;
    read.m_Speed = static_cast<float>(BlockDouble(block, first));
    read.m_MoveSpeed = static_cast<float>(BlockDouble(block, first + 1));
    read.m_Tcf = BlockInt(block, first + 2);
    read.m_Tch = BlockInt(block, first + 3);
    read.m_Tof = BlockInt(block, first + 4);
    read.m_Toh = BlockInt(block, first + 5);
    read.m_DrTime = BlockInt(block, first + 6);
    read.m_LaserFre = static_cast<float>(BlockDouble(block, first + 7));
    read.m_LaserPower = static_cast<float>(BlockDouble(block, first + 8));
    if (CMarkParMgr::FindFieldOutOfRange(read))
        return false;
    par = read;
    return true;
}

}  // namespace

double CMarkParField::GetValue(const CMarkPar& par) const
{
    // The float pointer is used when it is set; otherwise the int pointer is read.
    return m_pFloat ? static_cast<double>(par.*m_pFloat) : static_cast<double>(par.*m_pInt);
}

bool CMarkParField::ReadText(const std::string& text, CMarkPar& par) const
{
    if (m_pInt) {
        int value = 0;
        if (!ParsePanelInt(text, value) || !m_Range.Contains(value))
            return false;
        par.*m_pInt = value;
        return true;
    }
    double value = 0;
    // The range is tested on the value after the cast to float, so the float that is stored is the
    // one that passed the test.
    if (!ParsePanelNumber(text, value) || !m_Range.Contains(static_cast<float>(value)))
        return false;
    par.*m_pFloat = static_cast<float>(value);
    return true;
}

const std::array<CMarkParField, 9>& CMarkParMgr::GetFields()
{
    // Built once, on the first call; the order of this table is the display order and differs from
    // the order of the delays in blocks and files.
    static const std::array<CMarkParField, 9> s_Fields = {{
        {"加工速度(mm/s)", &CMarkPar::m_Speed, nullptr, kSpeedRange},
        {"空移速度(mm/s)", &CMarkPar::m_MoveSpeed, nullptr, kSpeedRange},
        {"开光前延时(us)", nullptr, &CMarkPar::m_Tof, kDelayRange},
        {"开光后延时(us)", nullptr, &CMarkPar::m_Toh, kDelayRange},
        {"关光前延时(us)", nullptr, &CMarkPar::m_Tcf, kDelayRange},
        {"关光后延时(us)", nullptr, &CMarkPar::m_Tch, kDelayRange},
        {"拐角延时(us)", nullptr, &CMarkPar::m_DrTime, kDelayRange},
        {"激光频率(khz)", &CMarkPar::m_LaserFre, nullptr, CLaserDeviceMgr::kFreRange},
        {"激光功率(%)", &CMarkPar::m_LaserPower, nullptr, kPowerRange},
    }};
    return s_Fields;
}

const CMarkParField* CMarkParMgr::FindFieldOutOfRange(const CMarkPar& par)
{
    const auto& fields = GetFields();
    // Returns the first field, in table order, that is out of range, or nullptr when every field
    // passes.
    const auto it =
        std::find_if(fields.begin(), fields.end(), [&par](const CMarkParField& f) { return !f.IsInRange(par); });
    return it == fields.end() ? nullptr : &*it;
}

CMarkParMgr::CMarkParMgr() : m_ParVec(kPenCnt)
{
    for (size_t i = 0; i < std::size(kPresetColors); ++i)
        m_ParVec[i].m_Color = kPresetColors[i];
}

CMarkParMgr::~CMarkParMgr() = default;

std::string CMarkParMgr::GetFilePath() { return CFileMgr().GetFullFilePath("\\Parameter\\MarkPar\\MarkPar.par"); }

COLORREF CMarkParMgr::GetPenColor(int idx)
{
    // An invalid pen reads as black.
    if (!IsValidPen(idx))
        return RGB(0, 0, 0);
    std::lock_guard lock(m_Mutex);
    return m_ParVec[idx].m_Color;
}

int CMarkParMgr::GetCurIdx()
{
    std::lock_guard lock(m_Mutex);
    return m_CurIdx;
}

CMarkPar CMarkParMgr::GetMarkPar(int idx)
{
    if (!IsValidPen(idx))
        return {};
    std::lock_guard lock(m_Mutex);
    return m_ParVec[idx];
}

CMarkPar CMarkParMgr::GetCurMarkPar()
{
    std::lock_guard lock(m_Mutex);
    // There is no range check here; SetCurIdx accepts only valid pens.
    return m_ParVec[m_CurIdx];
}

bool CMarkParMgr::SetCurIdx(int idx)
{
    if (!IsValidPen(idx))
        return false;
    std::lock_guard lock(m_Mutex);
    m_CurIdx = idx;
    return true;
}

bool CMarkParMgr::SetMarkPar(int idx, const CMarkPar& par)
{
    if (!IsValidPen(idx)) {
        GetLog().Log("笔号无效: " + std::to_string(idx), 1);
        return false;
    }
    if (!IsStorablePen(par))
        return false;
    std::lock_guard lock(m_Mutex);
    // The pen stays in the table even when the file write that follows fails; the return value
    // reports only the write.
    m_ParVec[idx] = par;
    return SaveFileLocked();
}

bool CMarkParMgr::SetCurMarkPar(const CMarkPar& par)
{
    if (!IsStorablePen(par))
        return false;
    std::lock_guard lock(m_Mutex);
    m_ParVec[m_CurIdx] = par;
    return SaveFileLocked();
}

void CMarkParMgr::FillPenList(std::vector<std::string>& rows) const
{
    // Pens are numbered from 0, unlike the area list, which starts at 1.
    for (int i = 0; i < kPenCnt; ++i)
        rows.push_back(std::to_string(i));
}

std::vector<uint8_t> CMarkParMgr::EncodeTable()
{
    CArchive ar;
    std::lock_guard lock(m_Mutex);
    for (const CMarkPar& par : m_ParVec)
        WritePen(ar, par);
    // These are the same bytes that SaveFileLocked writes to MarkPar.par.
    return ar.Bytes();
}

bool CMarkParMgr::DecodeTable(const std::vector<uint8_t>& bytes)
{
    // A blob of any other length is refused whole, before any pen is read.
    if (bytes.size() != kPenCnt * kRecordSize)
        return false;
    CArchive ar(bytes);
    std::vector<CMarkPar> pens;
    // Pens are decoded outside the lock; the lock is held only while readable pens are copied into
    // the table.
    for (int i = 0; i < kPenCnt; ++i)
        pens.push_back(ReadPen(ar));
    std::vector<int> damaged;
    {
        std::lock_guard lock(m_Mutex);
        for (int i = 0; i < kPenCnt; ++i) {
            // Each pen is judged on its own: a damaged pen, for example pen 3, keeps its current
            // values and is logged by index after the lock is released, and the table still counts
            // as read.
            if (IsReadablePen(pens[i]))
                m_ParVec[i] = pens[i];
            else
                damaged.push_back(i);
        }
    }
    for (int i : damaged)
        GetLog().Log("笔参数已损坏,未读取: " + std::to_string(i), 1);
    return true;
}

// The caller must hold m_Mutex; the whole table is written, not only the pen that changed.
bool CMarkParMgr::SaveFileLocked()
{
    CArchive ar;
    for (const CMarkPar& par : m_ParVec)
        WritePen(ar, par);
    if (CFileMgr().WriteFileAtomic(GetFilePath(), ar.Bytes()))
        return true;
    GetLog().Log("文件保存失败: " + GetFilePath(), 1);
    return false;
}

bool CMarkParMgr::SaveLoadFile(bool bSave)
{
    if (bSave) {
        std::lock_guard lock(m_Mutex);
        return SaveFileLocked();
    }
    const std::string path = GetFilePath();
    std::vector<uint8_t> bytes;
    // A read failure returns false without a log entry from this method.
    if (!CFileMgr().ReadFileBytes(path, bytes))
        return false;
    if (DecodeTable(bytes))
        return true;
    GetLog().Log("笔参数文件已损坏,未读取: " + path, 1);
    return false;
}

float CMarkParMgr::GetPen0LaserPower()
{
    std::lock_guard lock(m_Mutex);
    return m_ParVec[0].m_LaserPower;
}

void CMarkParMgr::SetPen0LaserPower(double power)
{
    // Both bounds are exclusive and a NaN fails the test, so 1.0, 100.0 and NaN are all ignored;
    // the new power is not written to the file.
    if (!(power > 1.0 && power < 100.0))
        return;
    std::lock_guard lock(m_Mutex);
    m_ParVec[0].m_LaserPower = static_cast<float>(power);
}

void CMarkParMgr::SaveToDocument(std::vector<TaggedValue>& values)
{
    std::lock_guard lock(m_Mutex);
    for (const CMarkPar& par : m_ParVec) {
        values.emplace_back(kPenBegin);
        // Floats are widened to doubles and the delays stay ints, in the order ReadPenBlock
        // expects.
        values.emplace_back(0, static_cast<double>(par.m_Speed));
        values.emplace_back(0, static_cast<double>(par.m_MoveSpeed));
        values.emplace_back(0, par.m_Tcf);
        values.emplace_back(0, par.m_Tch);
        values.emplace_back(0, par.m_Tof);
        values.emplace_back(0, par.m_Toh);
        values.emplace_back(0, par.m_DrTime);
        values.emplace_back(0, static_cast<double>(par.m_LaserFre));
        values.emplace_back(0, static_cast<double>(par.m_LaserPower));
        values.emplace_back(kPenEnd);
    }
}

void CMarkParMgr::LoadFromDocument(TaggedValueBlock& block)
{
    std::vector<TaggedValueBlock> pens;
    CTaggedFile().SplitBlock(block, pens, kPenBegin, kPenEnd);
    {
        std::lock_guard lock(m_Mutex);
        // Block i fills pen i; extra blocks are ignored, and pens without a block keep their
        // values.
        for (size_t i = 0; i < pens.size() && i < m_ParVec.size(); ++i) {
            if (!ReadPenBlock(pens[i], m_ParVec[i]))
                GetLog().Log("笔参数块不完整,已跳过: " + std::to_string(i), 1);
        }
    }
    // The callback runs even when every block was skipped.
    NotifyPensChanged();
}

void CMarkParMgr::SetPensChangedFunc(std::function<void()> func)
{
    std::lock_guard lock(m_Mutex);
    m_PensChanged = std::move(func);
}

void CMarkParMgr::NotifyPensChanged()
{
    // The callback is copied under the lock and run after the lock is released, so it may call the
    // manager's locking methods.
    std::function<void()> func;
    {
        std::lock_guard lock(m_Mutex);
        func = m_PensChanged;
    }
    if (func)
        func();
}
