#include "editor/arraymgr.h"

#include "objects/commanddrawing.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/transformpar.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

double Circumference(double radius) { return radius * 2.0 * std::numbers::pi; }

// Beyond the shared tolerance: a size that reaches the step only through rounding does not end the loop.
bool IsClearlyGreater(double a, double b) { return a > b && !IsEqual(a, b); }

CTransformPar StretchPar(int axis, double oldSize, double sizeDiff, const Dbxy& basePt)
{
    CTransformPar stretch;
    stretch.m_Type = CTransformPar::STRETCH;
    stretch.m_Axis = axis;
    stretch.m_BasePt = basePt;
    stretch.m_OldSize = oldSize;
    stretch.m_SizeDiff = sizeDiff;
    stretch.m_NewSize = oldSize + sizeDiff;
    return stretch;
}

std::string TooManyText() { return "阵列对象数量不能超过" + std::to_string(CArrayMgr::kMaxArrayObjs) + "个!"; }

// The passes the record asks for; an offset run with a negative step ends early, so it counts 0 here.
long long CountRequested(const CArrayPar& par)
{
    const auto positive = [](long long n) { return n > 0 ? n : 0LL; };
    if (par.m_bRectMode)
        return positive(par.m_CntX) * positive(par.m_CntY);
    if (par.m_bCircleMode)
        return positive(par.m_CircleCnt);
    return par.m_SizeStep < 0.0 ? 0 : positive(par.m_OffsetCnt + 1LL);
}

}  // namespace

// The farthest copy is checked too: a finite step times a large count can still overflow.
std::string CArrayMgr::CheckPar(const CArrayPar& par)
{
    // step: mm or degrees per copy; last: the index of the last copy.
    const auto isFiniteSteps = [](double step, long long last) {
        return std::isfinite(step) && std::isfinite(step * static_cast<double>(std::max(last, 0LL)));
    };
    const std::string invalid = "阵列参数无效!";
    if (par.m_bRectMode)
        return isFiniteSteps(par.m_OffsetX, par.m_CntX - 1LL) && isFiniteSteps(par.m_OffsetY, par.m_CntY - 1LL)
            ? ""
            : invalid;
    if (par.m_bCircleMode) {
        if (!std::isfinite(par.m_Radius) || !isFiniteSteps(par.m_AngleStep, par.m_CircleCnt - 1LL)
            || !isFiniteSteps(par.m_AngleStep / 360.0 * Circumference(par.m_Radius), par.m_CircleCnt - 1LL))
            return invalid;
        return par.m_Radius > 0.0 ? "" : "半径必须大于0!";
    }
    return isFiniteSteps(par.m_SizeStep, par.m_OffsetCnt) ? "" : invalid;
}

bool CArrayMgr::CreateArray(CArrayPar& par)
{
    m_ObjList.Clear();
    m_Refusal = CheckPar(par);
    if (!m_Refusal.empty())
        return false;
    const long long selCnt = GetObjContainer().GetObjVec().GetSelCount();
    if (selCnt > 0 && CountRequested(par) > kMaxArrayObjs / selCnt) {
        m_Refusal = TooManyText();
        return false;
    }
    bool bMade = false;
    if (par.m_bRectMode)
        bMade = CreateRectArray(par);
    else if (par.m_bCircleMode)
        bMade = CreateCircleArray(par);
    else
        bMade = CreateOffsetArray(par);
    if (!bMade) {
        m_ObjList.Clear();
        m_Refusal = TooManyText();
        return false;
    }
    Commit();
    return true;
}

bool CArrayMgr::CreateRectArray(const CArrayPar& par)
{
    // Without a selection or a count no pass adds anything; the loops need not run through huge counts.
    if (GetObjContainer().GetObjVec().GetSelCount() == 0 || par.m_CntX <= 0 || par.m_CntY <= 0)
        return true;
    for (int i = 0; i < par.m_CntX; ++i) {
        for (int j = 0; j < par.m_CntY; ++j) {
            const int first = AddClonePass();
            if (first < 0)
                return false;
            CTransformPar move;
            move.m_Type = CTransformPar::MOVE;
            move.m_Offset_x = i * par.m_OffsetX;
            move.m_Offset_y = j * par.m_OffsetY;
            TransformPass(move, first);
            DeselectPass(first);
        }
    }
    return true;
}

bool CArrayMgr::CreateCircleArray(CArrayPar& par)
{
    const double circumference = Circumference(par.m_Radius);
    par.m_CntY = 1;
    par.m_CntX = par.m_CircleCnt;
    par.m_OffsetX = par.m_AngleStep / 360.0 * circumference;
    par.m_OffsetY = 0.0;
    if (!CreateRectArray(par))
        return false;
    if (!m_ObjList.IsEmpty())
        BendAroundCircle(par.m_Radius);
    return true;
}

// The box of all entries is kept up to date pass by pass (earlier entries no longer change), so that a
// long run does not measure the whole list again for every pass.
bool CArrayMgr::CreateOffsetArray(const CArrayPar& par)
{
    if (GetObjContainer().GetObjVec().GetSelCount() == 0)
        return true;
    DbRect doneBox;
    for (long long i = 0; i <= par.m_OffsetCnt; ++i) {
        const int first = AddClonePass();
        if (first < 0)
            return false;
        DbRect box = doneBox;
        UniteEntryBoxes(box, first);
        const Dbxy centre = box.GetCenterPt();
        const double sizeDiff = static_cast<double>(i) * par.m_SizeStep;
        TransformPass(StretchPar(0, box.Width(), sizeDiff, centre), first);
        TransformPass(StretchPar(1, box.Height(), sizeDiff, centre), first);
        DeselectPass(first);
        UniteEntryBoxes(doneBox, first);
        if (IsClearlyGreater(par.m_SizeStep, box.Width() + sizeDiff)
            || IsClearlyGreater(par.m_SizeStep, box.Height() + sizeDiff))
            break;
    }
    return true;
}

int CArrayMgr::AddClonePass()
{
    CObjList& drawing = GetObjContainer().GetObjVec();
    const int first = m_ObjList.GetCount();
    if (first + drawing.GetSelCount() > kMaxArrayObjs)
        return -1;
    drawing.CloneObjTo(m_ObjList, true);
    return first;
}

void CArrayMgr::TransformPass(const CTransformPar& par, int first)
{
    for (int k = first; k < m_ObjList.GetCount(); ++k)
        m_ObjList.TransformObj(par, k);
}

void CArrayMgr::DeselectPass(int first)
{
    const std::vector<Sptr<CObjBase>>& objs = m_ObjList.GetObjVec();
    for (size_t k = static_cast<size_t>(first); k < objs.size(); ++k)
        objs[k]->SetSelected(false);
}

// As CObjList::GetRect: entries without points are left out, and a flat first box gives way to the next.
void CArrayMgr::UniteEntryBoxes(DbRect& box, int first) const
{
    for (int k = first; k < m_ObjList.GetCount(); ++k) {
        const DbRect entry = m_ObjList.GetObjRect(k);
        if (entry.right < entry.left && entry.top < entry.bottom)
            continue;
        if (box.IsEmpty())
            box = entry;
        else
            UniteRect(box, entry);
    }
}

// The move of each entry is taken from its bottom centre before the rotation.
void CArrayMgr::BendAroundCircle(double radius)
{
    const double circumference = Circumference(radius);
    const Dbxy top = m_ObjList.GetRect(false).GetBottomCenterPt();
    const Dbxy centre(top.x, top.y - radius);
    for (int k = 0; k < m_ObjList.GetCount(); ++k) {
        const DbRect box = m_ObjList.GetObjRect(k);
        const Dbxy bottom = box.GetBottomCenterPt();
        const double angle = (top.x - bottom.x) * 360.0 / circumference;
        const Dbxy target = RotatePoint(top.x, top.y, AngleToRadian(angle), centre.x, centre.y);
        CTransformPar rotate;
        rotate.m_Type = CTransformPar::ROTATE;
        rotate.m_Angle = angle;
        rotate.m_BasePt = box.GetCenterPt();
        m_ObjList.TransformObj(rotate, k);
        CTransformPar move;
        move.m_Type = CTransformPar::MOVE;
        move.m_Offset_x = target.x - bottom.x;
        move.m_Offset_y = target.y - bottom.y;
        m_ObjList.TransformObj(move, k);
    }
}

void CArrayMgr::Commit()
{
    if (m_ObjList.IsEmpty())
        return;
    auto* pArray = new CCommandArray;
    Sptr<CCommandBase> cmd(pArray);
    if (!g_CommandStack.AddCommandObjs(cmd, m_ObjList))
        return;
    pArray->SetSourceObjs(GetObjContainer().GetObjVec());
    cmd->Execute();
}
