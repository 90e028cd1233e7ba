#pragma once
// Base of the single-use tools of two points (rectangle 1, circle 4, move by base point 6, rotate 7): the first
// click takes the first point, logs it and asks for the second; at step 1 the cursor shows the result, and a
// second click or typed values end the tool, which then counts as finished. Steps: 0, 1, 6.
#include "editor/mousetool.h"

class CMouseToolTwoPoint : public CMouseTool {
public:
    // Idle: TakeFirstPoint, the first prompt logged with the point, the second prompt set, step 1. Otherwise
    // TakeSecondPoint.
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    void OnLButtonUp(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Not idle: FollowCursor.
    void OnMouseMove(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    // Finish, then the tool ends at step 6.
    void EndOperation() override;
    // At step 1, when TakeTypedValues takes the text, the tool ends.
    bool OnCmdLineInput(const std::string& text) override;
    bool IsOneShot() const override { return true; }

protected:
    // Shows firstPrompt; secondPrompt is shown once the first point is taken.
    CMouseToolTwoPoint(const char* firstPrompt, const char* secondPrompt);

    // The second prompt logged with the values of the result; the command line cleared.
    void LogResult(const std::string& a, const std::string& b = "");

private:
    // What each tool says.
    virtual void TakeFirstPoint(const Dbxy& pt) = 0;
    // A click after the first point (mm). Base: ends the tool with the result last shown.
    virtual void TakeSecondPoint(const Dbxy& pt);
    virtual void FollowCursor(CDrawContext* pDC, CPoint point) = 0;
    virtual bool TakeTypedValues(const std::string& text) = 0;
    // What the end does before the tool counts as finished.
    virtual void Finish() = 0;

    const char* m_FirstPrompt;
    const char* m_SecondPrompt;
};
