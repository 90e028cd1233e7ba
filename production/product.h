#pragma once
// One workpiece on the fixture: its base point relative to the platform origin, the theoretical locating
// marks of the drawing, the marks the camera measured, and the correction computed from them (offset,
// rotation about theoretical mark 1, stretch along X and Y) that turns drawing coordinates into real ones.
// A value held in the product manager's vector. Lengths in mm, the rotation in radians (counter-
// clockwise positive).
#include "core/geometry.h"
#include "core/taggedvalue.h"
#include "objects/transformpar.h"

#include <mutex>
#include <vector>

using PolylineList = std::vector<std::vector<Dbxy>>;

// What a correction reads of the other modules.
struct CCorrectionPar {
    double m_RotateAdjust = 0.0;    // mm added to measured mark 2's X (the device panel's fine adjustment)
    bool m_bStretch = false;        // stretch the data to the measured size
    double m_MaxMarkDisDiff = 0.3;  // mm, largest allowed spacing error (its absolute value)
    DbRect m_EnabledBox;            // box of the enabled workpieces' centres: the stretch's base
};

// The fields of a product; CProduct copies them whole under its lock.
struct CProductData {
    Dbxy m_BasePt;
    bool m_bUsed = true;
    bool m_bLast = true;
    bool m_bHasMark3 = false;
    Dbxy m_TheoryMarkPt1;
    Dbxy m_TheoryMarkPt2;
    Dbxy m_TheoryMarkPt3;
    Dbxy m_RealMarkPt1;
    Dbxy m_RealMarkPt2;
    Dbxy m_RealMarkPt3;
    Dbxy m_Offset;
    double m_RotateAngle = 0.0;
    CTransformPar m_StretchX;
    CTransformPar m_StretchY;
};

// NOTE: the camera-catch command stores the measured marks on the runner's or a track's thread while the GUI
// clears them and reads the correction; every operation on the marks, the correction and the stretch takes
// the product's lock, so each one sees and leaves a whole measurement. The base point and the used and last
// flags are the fixture's settings, bound by address to the parameter store.
class CProduct : private CProductData {
public:
    CProduct() = default;
    CProduct(const CProduct& other);
    CProduct& operator=(const CProduct& other);

    // ---- Marks and state
    // The point with the larger X becomes mark 2 (on equal X, b is mark 1).
    void SetTheoryMarkPt(const Dbxy& a, const Dbxy& b);
    void GetTheoryMarkPt(Dbxy& mark1, Dbxy& mark2) const;
    void SetTheoryMark3Pt(const Dbxy& pt);
    void SetHasMark3(bool b);
    void SetRealMarkPt3(const Dbxy& pt);
    // Stores the next measured mark; the second computes the correction. Throws CExceptionMsg on a spacing
    // error (then the alarm is on and the measured marks are cleared).
    void SetRealMarkPt(const Dbxy& pt, const CCorrectionPar& par);
    bool HasRealMarkPt1() const;
    bool HasRealMarkPt2() const;
    // With exactly two locating marks in the drawing: both measured; otherwise bNoMarkCanWork.
    bool IsLocated(bool bDrawingHasTwoMarks, bool bNoMarkCanWork) const;
    void ClearRealMarkPt();
    void ClearOffset();
    bool& IsSel() { return m_bUsed; }
    bool IsUsed() const { return m_bUsed; }
    void SetSel(bool b) { m_bUsed = b; }
    void SetLast(bool b) { m_bLast = b; }
    bool IsLast() const { return m_bLast; }
    Dbxy* GetData() { return &m_BasePt; }
    Dbxy GetBasePt() const { return m_BasePt; }
    void SetBasePt(const Dbxy& pt) { m_BasePt = pt; }
    // For the parameter page's shown value (read on the GUI thread).
    Dbxy* GetOffset() { return &m_Offset; }
    double GetRotateAngle() const;  // radians
    // The rotation for display: RadianToAngle of it (negated degrees in (-180, 180]).
    double GetRotateAngleDeg() const;
    CTransformPar GetStretchX() const;
    CTransformPar GetStretchY() const;

    // ---- Correction
    void GetStretchRatio(Dbxy& ratio) const;
    // Measured over theoretical spacing; 1 (logged) when the theoretical points coincide.
    static double GetSpacingRatio(const Dbxy& t1, const Dbxy& t2, const Dbxy& r1, const Dbxy& r2);
    static void StretchPt(Dbxy& pt, const CTransformPar& par);
    // Every point through the X record, then the Y record.
    void StretchData(PolylineList& data) const;
    Dbxy TheoryPtToRealPt(const Dbxy& pt) const;
    // In place: every point := its real point + offset.
    void TheoryDataToRealData(PolylineList& data, const Dbxy& offset) const;
    // dst[i][j] := real point of src[i][j] + offset; lists or polylines of different sizes are logged and
    // left as they are.
    void TheoryDataToRealData(const PolylineList& src, PolylineList& dst, const Dbxy& offset) const;

    // ---- Document: base x, base y, used, theoretical marks 1 and 2 (x, y each), tag 0.
    void SaveToDocument(std::vector<TaggedValue>& values) const;
    // False (product unchanged) when the block holds fewer than seven values or values of other kinds.
    bool LoadFromDocument(const TaggedValueBlock& block);

private:
    // A copy of the fields, taken under the lock.
    CProductData Snapshot() const;
    // The operations below expect the lock held.
    bool HasMark1() const { return !IsZeroPt(m_RealMarkPt1.x, m_RealMarkPt1.y); }
    bool HasMark2() const { return !IsZeroPt(m_RealMarkPt2.x, m_RealMarkPt2.y); }
    void ClearMarks();
    // False on a spacing error: the measured marks are then cleared.
    bool StoreRealMarkPt(const Dbxy& pt, const CCorrectionPar& par);
    // Offset and rotation from theoretical and measured marks 1 and 2; false (marks cleared) when the spacing
    // error passes the limit or the theoretical marks coincide.
    bool CalTheoryToRealPar(const CCorrectionPar& par);
    void CalStretchRecords(const DbRect& enabledBox);
    Dbxy StretchRatio() const;

    mutable std::mutex m_Mutex;
};
