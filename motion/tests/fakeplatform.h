#pragma once
// An XY platform of the tests: records its moves and can react to each (a test's ruler or camera follows it).
#include "motion/platformaccess.h"

#include <functional>
#include <vector>

struct CFakePlatform : IPlatformAccess {
    struct CJog {
        int m_Dir;
        double m_Dis;
        int m_Flag;
    };
    Dbxy GetCurPos() override { return m_Pos; }
    void MoveByDir(int dir, double dis, int flag) override
    {
        m_Jogs.push_back({dir, dis, flag});
        m_Pos = m_Pos + Dbxy(dir == 1 ? dis : dir == 2 ? -dis : 0, dir == 3 ? dis : dir == 4 ? -dis : 0);
        if (m_OnMove)
            m_OnMove(m_Pos);
    }
    void MovePtToPt(Dbxy pt) override
    {
        m_Moves.push_back(pt);
        m_Pos = pt;
        if (m_OnMove)
            m_OnMove(m_Pos);
    }

    Dbxy m_Pos;
    std::vector<CJog> m_Jogs;
    std::vector<Dbxy> m_Moves;
    std::function<void(Dbxy)> m_OnMove;
};
