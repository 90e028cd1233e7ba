#pragma once
// The set-point mechanism: a mouse tool hands a clicked point to an exchangeable strategy, so that a click in
// the drawing could trigger a machine action for that point. The one strategy (move the point under the
// camera) does nothing. g_pSetPointMgr exists from program load to process end.
#include "core/geometry.h"

#include <memory>

class CSetPointTool {
public:
    virtual ~CSetPointTool() = default;
    // What a click at pt (mm) does.
    virtual void OnSetPoint(const Dbxy& pt) = 0;
    virtual void OnReset() {}
};

class CSetPointMoveToCcd : public CSetPointTool {
public:
    void OnSetPoint(const Dbxy&) override {}
};

class CSetPointMgr {
public:
    // Starts with a CSetPointMoveToCcd.
    CSetPointMgr();

    void OnSetPoint(const Dbxy& pt);
    // Takes ownership of the new strategy; the previous one is deleted. Null is ignored.
    void SetTool(CSetPointTool* pTool);
    void OnReset();
    CSetPointTool* GetTool() const { return m_pTool.get(); }

private:
    std::unique_ptr<CSetPointTool> m_pTool;
};

extern CSetPointMgr* g_pSetPointMgr;
