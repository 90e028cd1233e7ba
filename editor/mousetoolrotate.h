#pragma once
// The rotate tool (7): the first click takes the centre, the second click (or a typed angle in degrees)
// turns the selection about it, as one rotate command. While the mouse moves the selection's box turns with
// the cursor, its direction from the centre being the angle. Single-use. Steps: 0 before the centre, 1 until
// the angle is given, 6 ended.
#include "editor/mousetooltwopoint.h"

class CMouseToolRotate : public CMouseToolTwoPoint {
public:
    // The reference direction (+X) is taken through a point this far from the centre (mm).
    static constexpr double kRefDistance = 20.0;

    CMouseToolRotate();

    Dbxy GetCenter() const { return m_Center; }  // mm
    double GetAngle() const { return m_Angle; }  // degrees, counter-clockwise

private:
    // Direction of pt seen from the centre, degrees in (-180, 180].
    double AngleTo(const Dbxy& pt) const;
    void TakeFirstPoint(const Dbxy& pt) override;
    // At step 1: the angle to the point, then the end.
    void TakeSecondPoint(const Dbxy& pt) override;
    void FollowCursor(CDrawContext* pDC, CPoint point) override;
    // One number, the angle in degrees (counter-clockwise).
    bool TakeTypedValues(const std::string& text) override;
    // At step 1 the selection is turned by the angle (Escape and a right click too: by the angle last shown).
    void Finish() override;

    Dbxy m_Center;         // mm
    double m_Angle = 0.0;  // degrees
};
