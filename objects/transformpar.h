#pragma once
// The record of one geometric edit, passed to CObjBase::Transform by the undo commands and mouse tools.
#include "core/geometry.h"

class CTransformPar {
public:
    enum Type { MOVE = 0, ROTATE = 1, MIRROR = 2, STRETCH = 3, REVERSE = 4, CHAR_SCALE = 5 };

    int m_Type = MOVE;      // one of Type; any other value changes nothing
    int m_Axis = 0;         // mirror and stretch: 0 acts on x, anything else on y
    Dbxy m_BasePt;          // mm: centre of rotation, mirror line position, fixed point of a stretch
    double m_Offset_x = 0;  // mm, move
    double m_Offset_y = 0;  // mm, move
    double m_Angle = 0;     // degrees, counter-clockwise
    double m_OldSize = 0;   // mm, the extent a stretch starts from
    double m_NewSize = 0;   // mm, kept by the tools; objects do not read it
    double m_SizeDiff = 0;  // mm, size increment of a stretch
    double m_Scale = 1.0;   // factor of a character scale
};
