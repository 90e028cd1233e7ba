#pragma once
// Fixture of the production tests: the drawing fixture (fresh program folder, scripted dialogs, captured log,
// empty drawing) at factory level on the virtual clock, with the placed workpieces, the products, the cutting
// program and the work records as they were before, restored afterwards.
#include "core/tests/localtime.h"
#include "objects/objcircle.h"
#include "objects/tests/drawingtest.h"
#include "platform/system/clock.h"
#include "production/objcomponentmgr.h"
#include "production/productmgr.h"
#include "production/programcutmgr.h"
#include "production/tests/sha256.h"
#include "production/workrecordmgr.h"

#include <ctime>
#include <string>
#include <vector>

class ProductionTest : public CDrawingTest {
protected:
    void SetUp() override
    {
        CDrawingTest::SetUp();
        g_pAuthorityMgr->SetCurLevel(3);
        SetClock(&m_Clock);
        m_SavedComponents = *g_pObjComponentMgr;
        *g_pObjComponentMgr = CObjComponentMgr();
        g_pProductMgr->CreateProducts(1);
        g_pProgramCutMgr->SetProgramName("");
        g_pWorkRecordMgr->m_RecordFilePath.clear();
    }
    void TearDown() override
    {
        *g_pObjComponentMgr = m_SavedComponents;
        g_pProductMgr->CreateProducts(1);
        g_pProductMgr->m_UseProductCnt = 1;
        SetClock(nullptr);
        CDrawingTest::TearDown();
    }

    // The module's block alone in a file, as the file's bytes.
    Bytes SavedBlock(CModule* pModule, const std::string& name)
    {
        EXPECT_TRUE(CTaggedFile().SaveModuleFile(m_Dir.File(name), pModule));
        return m_Dir.ReadBytes(name);
    }
    // Reads the file's first module block back into the module.
    void LoadBlock(CModule* pModule, const std::string& name)
    {
        std::vector<TaggedValue> values;
        ASSERT_TRUE(CTaggedFile().ReadFile(m_Dir.File(name), values));
        TaggedValueBlock block(&values, 1, static_cast<int>(values.size()) - 2);
        pModule->LoadFromDocument(block);
    }
    static std::string Sha8(const Bytes& bytes) { return Sha256Hex(bytes).substr(0, 8); }
    // A circle added to the drawing.
    Sptr<CObjBase> AddCircle(double x, double y, double r = 1)
    {
        auto* pCircle = new CObjCircle;
        CCirclePar par;
        par.m_CenterPt = Dbxy(x, y);
        par.m_Radius = r;
        pCircle->Creat(par);
        Sptr<CObjBase> obj(pCircle);
        GetObjContainer().AddObj(obj);
        return obj;
    }

    CVirtualClock m_Clock;
    CObjComponentMgr m_SavedComponents;
};
