#include "objects/commandtransform.h"

#include <cmath>

std::string CCommandMove::GetName() const
{
    return "_move 移动--------[距离x ] : <" + FormatValue(m_TransformPar.m_Offset_x) + "> [距离y ] : <" +
           FormatValue(m_TransformPar.m_Offset_y) + ">";
}

void CCommandMove::Redo()
{
    m_Before = GetTransformCoords();
    TransformAll(m_TransformPar);
}

void CCommandMove::Undo() { SetTransformCoords(m_Before); }

std::string CCommandRotato::GetName() const
{
    double angle = m_TransformPar.m_Angle;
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
    const double newSize = par.m_OldSize + par.m_SizeDiff;
    return par.m_Type == CTransformPar::STRETCH && std::isfinite(par.m_OldSize) && std::isfinite(newSize) &&
           !IsZero(par.m_OldSize) && !IsZero(newSize);
}

void CCommandStretch::ApplyIfApplicable(const CTransformPar& par) const
{
    if (IsApplicable(par))
        TransformAll(par);
}

void CCommandStretch::Redo()
{
    m_Before = GetTransformCoords();
    ApplyIfApplicable(m_TransformPar);
    if (m_bSecondStretch)
        ApplyIfApplicable(m_SecondTransformPar);
}

void CCommandStretch::Undo() { SetTransformCoords(m_Before); }
