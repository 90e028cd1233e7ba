/*
 * The command names format the records. Move and stretch keep the coordinates on redo so that undo
 * restores them exactly, and fall back to inverse transforms when nothing was kept. Rotate inverts
 * itself by negating the angle; mirror and reverse simply run again.
 */
#include "objects/commandtransform.h"

#include <cmath>

std::string CCommandMove::GetName() const
{
    return "_move 移动--------[距离x ] : <" + FormatValue(m_TransformPar.m_Offset_x) + "> [距离y ] : <" +
           FormatValue(m_TransformPar.m_Offset_y) + ">";
}

void CCommandMove::Redo()
{
    // The coordinates are kept before the transform, so they are the ones from before this redo.
    KeepCoordsForUndo();
    TransformAll(m_TransformPar);
}

void CCommandMove::Undo()
{
    // RestoreKeptCoords returns false when nothing was kept; the move is then undone by the
    // negated offsets.
    if (RestoreKeptCoords())
        return;
    CTransformPar back = m_TransformPar;
    back.m_Offset_x = -back.m_Offset_x;
    back.m_Offset_y = -back.m_Offset_y;
    TransformAll(back);
}

std::string CCommandRotato::GetName() const
{
    double angle = m_TransformPar.m_Angle;
    // An angle of 270 is shown as -90.
    if (angle > 180)
        angle -= 360;
    return "_rotato 旋转-------- [角度] : <" + FormatValue(angle) + ">";
}

void CCommandRotato::Redo()
{
    TransformAll(m_TransformPar);
}

void CCommandRotato::Undo()
{
    CTransformPar back = m_TransformPar;
    back.m_Angle = -back.m_Angle;
    TransformAll(back);
}

void CCommandMirror::Redo()
{
    TransformAll(m_TransformPar);
}

std::string CCommandReverse::GetName() const
{
    std::string name = "_reverse 反转结点顺序-----";
    if (HasObjects())
        name += "[对象数量] : <" + FormatCount(m_ObjList.GetCount()) + ">";
    return name;
}

void CCommandReverse::Redo()
{
    TransformAll(m_TransformPar);
}

std::string CCommandStretch::GetName() const
{
    return std::string("_stretch 拉伸-------- [方向] : <") + (m_TransformPar.m_Axis == 0 ? "X" : "Y") +
           "> [旧尺寸] : <" + FormatValue(m_TransformPar.m_OldSize) + "> [新尺寸] : <" +
           FormatValue(m_TransformPar.m_NewSize) + ">";
}

void CCommandStretch::SetSecondTransformPar(CTransformPar par)
{
    m_SecondTransformPar = par;
    m_bSecondStretch = true;
}

bool CCommandStretch::IsApplicable(const CTransformPar& par)
{
    // The new size comes from old size plus increment, not from m_NewSize; old 10 with increment
    // -10 gives 0, so the record is not applicable.
    const double newSize = par.m_OldSize + par.m_SizeDiff;
    return par.m_Type == CTransformPar::STRETCH && std::isfinite(par.m_OldSize) && std::isfinite(newSize) &&
           !IsZero(par.m_OldSize) && !IsZero(newSize);
}

void CCommandStretch::ApplyIfApplicable(const CTransformPar& par) const
{
    if (IsApplicable(par))
        TransformAll(par);
}

CTransformPar CCommandStretch::Inverse(const CTransformPar& par)
{
    // The extent after the stretch is old size + increment, whatever the record's new size says.
    CTransformPar back = par;
    // With old 10 and increment 5, the inverse runs from 15 with increment -5, and scaling by
    // -5/15 takes 15 back to 10.
    back.m_OldSize = par.m_OldSize + par.m_SizeDiff;
    back.m_NewSize = par.m_OldSize;
    back.m_SizeDiff = -par.m_SizeDiff;
    return back;
}

void CCommandStretch::Redo()
{
    KeepCoordsForUndo();
    ApplyIfApplicable(m_TransformPar);
    // The second stretch runs after the first, on the coordinates the first produced.
    if (m_bSecondStretch)
        ApplyIfApplicable(m_SecondTransformPar);
}

void CCommandStretch::Undo()
{
    if (RestoreKeptCoords())
        return;
    // Undo reverses the stretches in the opposite order: the second one first.
    if (m_bSecondStretch && IsApplicable(m_SecondTransformPar))
        TransformAll(Inverse(m_SecondTransformPar));
    if (IsApplicable(m_TransformPar))
        TransformAll(Inverse(m_TransformPar));
}
