// The mark areas draw placed workpieces through the marking services; a held Shift stops the drawing.
#include "core/drawcontext.h"
#include "marking/markarea.h"
#include "marking/markingservices.h"
#include "platform/system/keystate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records, in call order, the address of each component handed to DrawComponent, so a test can
// compare the drawn sequence with the list it passed in.
class CCountingServices : public CMarkingServices {
public:
    void DrawComponent(CDrawContext*, const CObjComponent& component) override { m_Drawn.push_back(&component); }
    std::vector<const CObjComponent*> m_Drawn;
};

class CShiftAfter : public CKeyStateProvider {
public:
    explicit CShiftAfter(int calls) : m_Calls(calls) {}
    // Reports Shift as up for the first m_Calls queries and as down from then on. With 1, the
    // first query decrements to 0 and gives false; the second reaches -1 and gives true.
    bool IsShiftDown() override { return --m_Calls < 0; }

private:
    int m_Calls;
};

class MarkAreaComponentsTest : public ::testing::Test {
protected:
    MarkAreaComponentsTest() { SetMarkingServices(&m_Services); }
    // Both globals are reset here because they point at members of this fixture or at locals of a
    // test body, and those objects do not outlive the test.
    ~MarkAreaComponentsTest() override
    {
        SetMarkingServices(nullptr);
        SetKeyStateProvider(nullptr);
    }
    // Components stay opaque to marking: any distinct addresses serve.
    std::vector<const CObjComponent*> Components()
    {
        return {reinterpret_cast<const CObjComponent*>(&m_Slots[0]), reinterpret_cast<const CObjComponent*>(&m_Slots[1]),
                reinterpret_cast<const CObjComponent*>(&m_Slots[2])};
    }
    CCountingServices m_Services;
    CRecordingDC m_DC;
    int m_Slots[3] = {};
};

TEST_F(MarkAreaComponentsTest, EveryComponentIsDrawnInOrder)
{
    // One hundred queries is far more than three components can use, so Shift never reads as down.
    CShiftAfter keys(100);
    SetKeyStateProvider(&keys);
    EXPECT_TRUE(CMarkArea::DrawComponents(&m_DC, Components()));
    EXPECT_EQ(m_Services.m_Drawn, Components());
}

TEST_F(MarkAreaComponentsTest, HeldShiftStopsAfterTheComponentJustDrawn)
{
    // Shift is asked about after each drawn component. The first answer is false and the second
    // true, so two of the three components are drawn and DrawComponents returns false.
    CShiftAfter keys(1);
    SetKeyStateProvider(&keys);
    EXPECT_FALSE(CMarkArea::DrawComponents(&m_DC, Components()));
    ASSERT_EQ(m_Services.m_Drawn.size(), 2u);
}

}  // namespace
