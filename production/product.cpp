/*
 * Keeps one product's locating state behind a mutex: the theoretical marks, the real marks
 * measured one at a time, and the offset, rotation and stretch derived from them. The second real
 * mark triggers the correction; a failed spacing check clears the marks, raises the track 1 alarm
 * and throws. The list conversions work from a snapshot, so the lock is not held while whole
 * polyline lists are processed.
 */
#include "production/product.h"

#include "core/exceptionmsg.h"
#include "core/logmgr.h"
#include "production/productionservices.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr const char* kSpacingErrorText = "Mark 间距误差超出范围,定位可能误判!";

void LogF(const char* format, double value)
{
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    GetLog().Log(text, 0);
}

// Direction of the ray in radians: atan(dy / dx), plus pi for dx < 0; for a vertical ray +-pi/2 (0 for none).
double RayDirection(const Dbxy& v)
{
    if (v.x == 0.0)
        return std::atan2(v.y, 0.0);
    return std::atan(v.y / v.x) + (v.x < 0.0 ? std::numbers::pi : 0.0);
}

}  // namespace

CProduct::CProduct(const CProduct& other) : CProductData(other.Snapshot()) {}

CProduct& CProduct::operator=(const CProduct& other)
{
    if (this == &other)
        return *this;
    // The snapshot is taken and the source's lock released before this lock is taken, so the
    // assignment never holds two products' locks at once.
    const CProductData data = other.Snapshot();
    std::lock_guard lock(m_Mutex);
    static_cast<CProductData&>(*this) = data;
    return *this;
}

CProductData CProduct::Snapshot() const
{
    std::lock_guard lock(m_Mutex);
    return *this;
}

// ---- Marks and state

void CProduct::SetTheoryMarkPt(const Dbxy& a, const Dbxy& b)
{
    std::lock_guard lock(m_Mutex);
    // Mark 1 is the point with the smaller X; on equal X the second argument becomes mark 1, e.g.
    // a=(10,0), b=(2,0) gives mark 1 = b.
    const bool bAFirst = b.x > a.x;
    m_TheoryMarkPt1 = bAFirst ? a : b;
    m_TheoryMarkPt2 = bAFirst ? b : a;
}

void CProduct::GetTheoryMarkPt(Dbxy& mark1, Dbxy& mark2) const
{
    std::lock_guard lock(m_Mutex);
    mark1 = m_TheoryMarkPt1;
    mark2 = m_TheoryMarkPt2;
}

void CProduct::SetTheoryMark3Pt(const Dbxy& pt)
{
    std::lock_guard lock(m_Mutex);
    m_TheoryMarkPt3 = pt;
}

void CProduct::SetHasMark3(bool b)
{
    std::lock_guard lock(m_Mutex);
    m_bHasMark3 = b;
}

void CProduct::SetRealMarkPt3(const Dbxy& pt)
{
    std::lock_guard lock(m_Mutex);
    m_RealMarkPt3 = pt;
}

void CProduct::SetRealMarkPt(const Dbxy& pt, const CCorrectionPar& par)
{
    {
        // The lock is dropped before the alarm and the throw; the failed check already cleared the
        // marks, so the next call starts again from mark 1.
        std::lock_guard lock(m_Mutex);
        if (StoreRealMarkPt(pt, par))
            return;
    }
    GetProductionServices().SetTrack1Alarm(true);
    throw CExceptionMsg(kSpacingErrorText);
}

bool CProduct::StoreRealMarkPt(const Dbxy& pt, const CCorrectionPar& par)
{
    // Caller holds the lock. A call that finds a full pair starts a new one and clears real mark 3
    // too, so a mark 3 stored before it is lost.
    if (HasMark1() && HasMark2())
        ClearMarks();
    if (!HasMark1()) {
        GetLog().Log("SetRealMarkPt1", 0);
        m_RealMarkPt1 = pt;
    } else if (!HasMark2()) {
        GetLog().Log("SetRealMarkPt2", 0);
        m_RealMarkPt2 = pt;
        // Mark 2's X takes the rotate adjustment before the offset or angle is derived from it.
        m_RealMarkPt2.x += par.m_RotateAdjust;
    }
    if (!HasMark1() || !HasMark2())
        return true;
    if (!CalTheoryToRealPar(par))
        return false;
    if (!par.m_bStretch)
        return true;
    // With stretch on, the theoretical marks are scaled about the enabled box's centre by the
    // measured ratio and the offset and angle are computed again; the records stay for
    // StretchData.
    CalStretchRecords(par.m_EnabledBox);
    StretchPt(m_TheoryMarkPt1, m_StretchX);
    StretchPt(m_TheoryMarkPt1, m_StretchY);
    StretchPt(m_TheoryMarkPt2, m_StretchX);
    StretchPt(m_TheoryMarkPt2, m_StretchY);
    return CalTheoryToRealPar(par);
}

bool CProduct::HasRealMarkPt1() const
{
    std::lock_guard lock(m_Mutex);
    return HasMark1();
}

bool CProduct::HasRealMarkPt2() const
{
    std::lock_guard lock(m_Mutex);
    return HasMark2();
}

bool CProduct::IsLocated(bool bDrawingHasTwoMarks, bool bNoMarkCanWork) const
{
    std::lock_guard lock(m_Mutex);
    return bDrawingHasTwoMarks ? HasMark1() && HasMark2() : bNoMarkCanWork;
}

void CProduct::ClearRealMarkPt()
{
    std::lock_guard lock(m_Mutex);
    ClearMarks();
}

// Called with the lock held; theoretical marks and stretch records are kept.
void CProduct::ClearMarks()
{
    m_RealMarkPt1 = Dbxy();
    m_RealMarkPt2 = Dbxy();
    m_RealMarkPt3 = Dbxy();
    m_Offset = Dbxy();
    m_RotateAngle = 0.0;
}

void CProduct::ClearOffset()
{
    std::lock_guard lock(m_Mutex);
    m_Offset = Dbxy();
    m_RotateAngle = 0.0;
}

double CProduct::GetRotateAngle() const
{
    std::lock_guard lock(m_Mutex);
    return m_RotateAngle;
}

double CProduct::GetRotateAngleDeg() const { return RadianToAngle(GetRotateAngle()); }

CTransformPar CProduct::GetStretchX() const
{
    std::lock_guard lock(m_Mutex);
    return m_StretchX;
}

CTransformPar CProduct::GetStretchY() const
{
    std::lock_guard lock(m_Mutex);
    return m_StretchY;
}

// ---- Correction

bool CProduct::CalTheoryToRealPar(const CCorrectionPar& par)
{
    GetLog().Log("func : CalTheoryToRealPar", 0);
    const Dbxy t1 = m_TheoryMarkPt1;
    const Dbxy t2 = m_TheoryMarkPt2;
    const Dbxy r1 = m_RealMarkPt1;
    const Dbxy r2 = m_RealMarkPt2;
    // The offset moves theoretical mark 1 onto real mark 1, and the angle turns the shifted theory
    // ray onto the real ray. Example: t1=(0,0), t2=(100,0), r1=(5,5), r2=(5,105) give offset (5,5)
    // and p=(105,5.001) after the nudge. The angle is then pi/2 - 0.00001 and the spacing error 0.
    m_Offset = r1 - t1;
    Dbxy p = t2 + m_Offset;
    if (IsEqual(p.x, r1.x))
        p.x += 0.001;
    if (IsEqual(p.y, r1.y))
        p.y += 0.001;
    // The difference of two directions is not wrapped and can lie anywhere between -2pi and 2pi.
    m_RotateAngle = RayDirection(r2 - r1) - RayDirection(p - r1);
    char text[160];
    std::snprintf(text, sizeof text, "[m_Offset.x] = [%f] ,[m_Offset.y] = [%f]", m_Offset.x, m_Offset.y);
    GetLog().Log(text, 0);
    LogF("[RotateAng] = [%f]", m_RotateAngle);
    LogF("[RotateAng360] = [%f]", RadianToAngle(m_RotateAngle));
    const double theorySpacing = CalDistance(t1, t2);
    const double spacingError = std::fabs(theorySpacing - CalDistance(r1, r2));
    LogF("[Mark 间距误差] = [%f]", spacingError);
    // Coincident theoretical marks give no direction and no stretch ratio: a spacing error too.
    if (spacingError > std::fabs(par.m_MaxMarkDisDiff) || IsZero(theorySpacing) || !std::isfinite(spacingError)) {
        // A NaN or infinite error fails too; the real marks, offset and angle are cleared, so the
        // pair must be measured again.
        ClearMarks();
        return false;
    }
    return true;
}

double CProduct::GetSpacingRatio(const Dbxy& t1, const Dbxy& t2, const Dbxy& r1, const Dbxy& r2)
{
    const double theory = CalDistance(t1, t2);
    const double real = CalDistance(r1, r2);
    LogF("[间距理论值] = [%f]", theory);
    LogF("[间距实际值] = [%f]", real);
    LogF("[尺寸误差] = [%f]", real - theory);
    // Example: theory 100 and real 100.2 give 1.002; a zero theory spacing gives 1.0, no stretch.
    if (IsZero(theory)) {
        GetLog().Log("GetSpacingRatio ---->理论间距为0, 不拉伸", 1);
        return 1.0;
    }
    return real / theory;
}

void CProduct::GetStretchRatio(Dbxy& ratio) const
{
    std::lock_guard lock(m_Mutex);
    ratio = StretchRatio();
}

Dbxy CProduct::StretchRatio() const
{
    Dbxy ratio;
    ratio.x = GetSpacingRatio(m_TheoryMarkPt1, m_TheoryMarkPt2, m_RealMarkPt1, m_RealMarkPt2);
    // Without mark 3, both axes take the mark 1 to 2 ratio. With mark 3, Y uses mark 1 when mark 3
    // shares its X, otherwise mark 2. Ratios use straight distances, not axis projections.
    ratio.y = ratio.x;
    if (m_bHasMark3) {
        if (IsEqual(m_TheoryMarkPt1.x, m_TheoryMarkPt3.x))
            ratio.y = GetSpacingRatio(m_TheoryMarkPt1, m_TheoryMarkPt3, m_RealMarkPt1, m_RealMarkPt3);
        else
            ratio.y = GetSpacingRatio(m_TheoryMarkPt2, m_TheoryMarkPt3, m_RealMarkPt2, m_RealMarkPt3);
    }
    LogF("[拉伸比例x] = [%f]", ratio.x);
    LogF("[拉伸比例y] = [%f]", ratio.y);
    return ratio;
}

namespace {

// A stretch along one axis about the box centre; none across a box of no extent on that axis.
CTransformPar StretchRecord(int axis, const Dbxy& base, double oldSize, double ratio)
{
    CTransformPar par;
    par.m_Type = CTransformPar::STRETCH;
    par.m_Axis = axis;
    par.m_BasePt = base;
    par.m_OldSize = oldSize;
    // Example: a box 200 mm wide at ratio 1.002 gives a difference of 0.4 and a new size of 200.4.
    // A zero extent gives difference 0, which the stretch code treats as off, so it never divides
    // by zero.
    par.m_SizeDiff = IsZero(oldSize) ? 0.0 : (ratio - 1.0) * oldSize;
    par.m_NewSize = oldSize + par.m_SizeDiff;
    return par;
}

}  // namespace

void CProduct::CalStretchRecords(const DbRect& enabledBox)
{
    const Dbxy ratio = StretchRatio();
    const Dbxy base = enabledBox.GetCenterPt();
    m_StretchX = StretchRecord(0, base, enabledBox.Width(), ratio.x);
    m_StretchY = StretchRecord(1, base, enabledBox.Height(), ratio.y);
}

void CProduct::StretchPt(Dbxy& pt, const CTransformPar& par)
{
    if (par.m_SizeDiff == 0.0)
        return;
    // Example: base X 100, old size 200, difference 0.4: X 200 moves by 100 / 200 * 0.4 = 0.2 to
    // 200.2.
    if (par.m_Axis == 0)
        pt.x += (pt.x - par.m_BasePt.x) / par.m_OldSize * par.m_SizeDiff;
    else
        pt.y += (pt.y - par.m_BasePt.y) / par.m_OldSize * par.m_SizeDiff;
}

namespace {

// x += (x - base) * k along the record's axis, k = increment / old size taken once.
struct CStretchFactor {
    explicit CStretchFactor(const CTransformPar& par)
        : m_bOn(par.m_SizeDiff != 0.0), m_bX(par.m_Axis == 0), m_Base(par.m_Axis == 0 ? par.m_BasePt.x : par.m_BasePt.y),
          m_K(m_bOn ? par.m_SizeDiff / par.m_OldSize : 0.0)
    {
    }
    void Apply(Dbxy& pt) const
    {
        if (!m_bOn)
            return;
        double& v = m_bX ? pt.x : pt.y;
        v += (v - m_Base) * m_K;
    }
    bool m_bOn;
    bool m_bX;
    double m_Base;
    double m_K;
};

}  // namespace

void CProduct::StretchData(PolylineList& data) const
{
    // X and Y records each change only their own coordinate, so their order does not matter.
    const CProductData d = Snapshot();
    const CStretchFactor x(d.m_StretchX);
    const CStretchFactor y(d.m_StretchY);
    for (std::vector<Dbxy>& line : data) {
        for (Dbxy& pt : line) {
            x.Apply(pt);
            y.Apply(pt);
        }
    }
}

Dbxy CProduct::TheoryPtToRealPt(const Dbxy& pt) const
{
    std::lock_guard lock(m_Mutex);
    return RotatePoint(pt.x, pt.y, m_RotateAngle, m_TheoryMarkPt1.x, m_TheoryMarkPt1.y) + m_Offset;
}

namespace {

// The theory-to-real map as one affine transform: the rotation about mark 1, then the offsets.
struct CRealMap {
    // Example: angle pi/2, center (0,0), offset (5,5) map (100,0) to (0,100) + (5,5) = (5,105).
    CRealMap(double angle, const Dbxy& center, const Dbxy& offset)
        : m_Cos(std::cos(angle)), m_Sin(std::sin(angle)), m_Center(center), m_Shift(center + offset)
    {
    }
    Dbxy operator()(const Dbxy& pt) const
    {
        const double dx = pt.x - m_Center.x;
        const double dy = pt.y - m_Center.y;
        return {dx * m_Cos - dy * m_Sin + m_Shift.x, dy * m_Cos + dx * m_Sin + m_Shift.y};
    }
    double m_Cos;
    double m_Sin;
    Dbxy m_Center;
    Dbxy m_Shift;
};

}  // namespace

void CProduct::TheoryDataToRealData(PolylineList& data, const Dbxy& offset) const
{
    GetLog().Log("CProduct::TheoryDataToRealData", 0);
    const CProductData d = Snapshot();
    const CRealMap map(d.m_RotateAngle, d.m_TheoryMarkPt1, d.m_Offset + offset);
    for (std::vector<Dbxy>& line : data)
        for (Dbxy& pt : line)
            pt = map(pt);
}

void CProduct::TheoryDataToRealData(const PolylineList& src, PolylineList& dst, const Dbxy& offset) const
{
    GetLog().Log("CProduct::TheoryDataToRealData", 0);
    // dst must already match src in shape. A different number of polylines leaves dst untouched; a
    // polyline of different length is skipped while the others are converted.
    if (src.size() != dst.size()) {
        GetLog().Log("SrcVec.size() != DecVec.size()", 0);
        return;
    }
    const CProductData d = Snapshot();
    const CRealMap map(d.m_RotateAngle, d.m_TheoryMarkPt1, d.m_Offset + offset);
    for (size_t i = 0; i < src.size(); ++i) {
        if (src[i].size() != dst[i].size()) {
            GetLog().Log("SrcVec.size() != DecVec.size()", 0);
            continue;
        }
        for (size_t j = 0; j < src[i].size(); ++j)
            dst[i][j] = map(src[i][j]);
    }
}

// ---- Document

void CProduct::SaveToDocument(std::vector<TaggedValue>& values) const
{
    std::lock_guard lock(m_Mutex);
    // Seven values, in the order LoadFromDocument reads them; real marks, angle and stretch are
    // not saved.
    values.emplace_back(0, m_BasePt.x);
    values.emplace_back(0, m_BasePt.y);
    values.emplace_back(0, m_bUsed);
    values.emplace_back(0, m_TheoryMarkPt1.x);
    values.emplace_back(0, m_TheoryMarkPt1.y);
    values.emplace_back(0, m_TheoryMarkPt2.x);
    values.emplace_back(0, m_TheoryMarkPt2.y);
}

bool CProduct::LoadFromDocument(const TaggedValueBlock& block)
{
    const int i = block.GetBeginIdx();
    // The end index is inclusive. All seven kinds are checked before anything is written, so a bad
    // block returns false with the product unchanged; values after the seventh are ignored.
    if (block.GetEndIdx() - i + 1 < 7)
        return false;
    const std::vector<TaggedValue>& list = block.GetValueList();
    for (int k = 0; k < 7; ++k)
        if (list[i + k].m_Kind != (k == 2 ? TaggedValue::KIND_FLAG : TaggedValue::KIND_DOUBLE))
            return false;
    std::lock_guard lock(m_Mutex);
    m_BasePt = Dbxy(block.GetDouble(i), block.GetDouble(i + 1));
    m_bUsed = list[i + 2].GetFlag();
    m_TheoryMarkPt1 = Dbxy(block.GetDouble(i + 3), block.GetDouble(i + 4));
    m_TheoryMarkPt2 = Dbxy(block.GetDouble(i + 5), block.GetDouble(i + 6));
    return true;
}
