#pragma once
// The rotate tool (7): the first click takes the centre, the second click (or a typed angle in degrees)
// turns the selection about it, as one rotate command. While the mouse moves the selection's box turns with
// the cursor, its direction from the centre being the angle. Single-use. Steps: 0 before the centre, 1 until
// the angle is given, 6 ended.
#include "editor/mousetool.h"

class CMouseToolRotate : public CMouseTool {
public:
    // The reference direction (+X) is taken through a point this far from the centre (mm).
    static constexpr double kRefDistance = 20.0;

    CMouseToolRotate();

    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // At step 1 the selection is turned by the angle (Escape and a right click too: by the angle last
    // shown); the tool ends at step 6.
    void EndOperation() override;
    // At step 1: one number, the angle in degrees (counter-clockwise).
    bool OnCmdLineInput(const std::string& text) override;
    bool IsOneShot() const override { return true; }

    Dbxy GetCenter() const { return m_Center; }  // mm
    double GetAngle() const { return m_Angle; }  // degrees, counter-clockwise

private:
    // Direction of pt seen from the centre, degrees in (-180, 180].
    double AngleTo(const Dbxy& pt) const;

    Dbxy m_Center;         // mm
    double m_Angle = 0.0;  // degrees
};
