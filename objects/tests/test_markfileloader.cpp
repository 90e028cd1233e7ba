// The straight load of mark files against the record-list load: every file gives the same drawing, the same
// result and the same log either way, and the files that saving writes take the straight way.
#include "core/taggedstream.h"
#include "objects/markfileloader.h"
#include "objects/objcircle.h"
#include "objects/objcomposite.h"
#include "objects/objpline.h"
#include "objects/objpoint.h"
#include "objects/tests/drawingtest.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

// A registry that holds the template manager itself, as the program's drawing registry does, without owning it.
class CTemplateRegistry : public CModuleMgr {
public:
    // The global template manager is registered so loads through this registry fill it.
    CTemplateRegistry() { AddModule(g_pTemplateMgr); }
    // Emptying the module list here leaves the registry holding nothing when the base destructor
    // runs.
    ~CTemplateRegistry() override { m_Modules.clear(); }
};

// Everything a load sets in an object, nested objects included.
void Describe(const CObjList& list, std::ostringstream& os)
{
    // Objects are written one by one in list order, so any difference in order, count or field
    // shows up in the string comparison.
    for (const Sptr<CObjBase>& obj : list.GetObjVec()) {
        os << "[type " << obj->GetType() << " pen " << obj->GetPenIdx() << " rect " << obj->IsRectObj() << " cut "
           << obj->GetCutOffset_x() << "," << obj->GetCutOffset_y() << " snaps " << obj->GetCatchPtList().GetCount()
           << " pts";
        for (const CDataPoint& pt : obj->GetPtList().GetPts())
            os << " " << pt.GetPt().x << "," << pt.GetPt().y << (pt.IsNode() ? "n" : "");
        if (const auto* pCircle = dynamic_cast<const CObjCircle*>(obj.GetPtr()))
            os << " circle " << pCircle->GetRadius() << "," << pCircle->GetDiameter() << "," << pCircle->GetEdgeCnt()
               << " page " << pCircle->GetPageRadius() << "," << pCircle->GetPageDiameter() << ","
               << pCircle->GetPageEdgeCnt();
        if (const auto* pComposite = dynamic_cast<const CObjComposite*>(obj.GetPtr()))
            Describe(pComposite->GetObjList(), os);
        os << "]";
    }
}

std::string DescribeTemplates()
{
    std::ostringstream os;
    // Templates come first in slot order, then the default template, then the current index, so a
    // load that fills the wrong slot or moves the selection is caught.
    for (const CTemplate& tmpl : g_pTemplateMgr->GetTemplates()) {
        os << "{";
        Describe(tmpl.m_ObjList, os);
        os << "}";
    }
    os << "default {";
    Describe(g_pTemplateMgr->GetDefaultTemplate().m_ObjList, os);
    os << "} current " << g_pTemplateMgr->GetCurIdx();
    return os.str();
}

// What one load left: its result, the templates and the log.
struct CLoadResult {
    bool m_bLoaded = false;
    std::string m_Templates;
    std::string m_Log;
};

class CMarkFileLoaderTest : public CDrawingTest {
protected:
    // The drawing every load starts from: one polyline (an open file replaces it, an object file adds to it).
    void StartDrawing()
    {
        // Every load starts from freshly initialised templates plus one line. An open file
        // replaces that line and an object file adds to it, so both outcomes are visible in the
        // result.
        g_pTemplateMgr->Init();
        auto* pLine = new CObjPline;
        pLine->CreatLine(7, 7, 8, 8);
        GetObjContainer().AddNewObj(pLine);
        // Only the log lines written by the load itself are compared.
        m_Log.ClearLines();
    }
    // The log lines without their time.
    CLoadResult Finish(bool bLoaded)
    {
        std::string log;
        for (const std::string& line : m_Log.Lines())
            log += line.substr(line.find(']') + 1) + "\n";
        return {bLoaded, DescribeTemplates(), log};
    }
    CLoadResult LoadByRecordList(const std::string& path)
    {
        StartDrawing();
        std::vector<TaggedValue> values;
        // A file that cannot be read is reported as not loaded and no values are applied.
        const bool bRead = CTaggedFile().ReadFile(path, values);
        if (bRead)
            CTaggedFile().LoadValues(values, m_Registry, m_NoModules);
        return Finish(bRead);
    }
    // The straight load where it takes the file, the record-list load where it does not (as LoadFile does).
    CLoadResult LoadStraight(const std::string& path, bool& bTaken)
    {
        StartDrawing();
        // Load returns false when it does not take the file; the record-list load then runs on the
        // same path.
        bTaken = CMarkFileLoader().Load(path, m_Registry, m_NoModules);
        if (bTaken)
            return Finish(true);
        std::vector<TaggedValue> values;
        const bool bRead = CTaggedFile().ReadFile(path, values);
        if (bRead)
            CTaggedFile().LoadValues(values, m_Registry, m_NoModules);
        return Finish(bRead);
    }
    // Both loads of the file agree; returns whether the straight load took it.
    bool ExpectSameLoad(const std::string& path, const std::string& what)
    {
        // Each load calls StartDrawing first, so the second load does not see what the first one
        // left.
        const CLoadResult byList = LoadByRecordList(path);
        bool bTaken = false;
        const CLoadResult straight = LoadStraight(path, bTaken);
        EXPECT_EQ(straight.m_bLoaded, byList.m_bLoaded) << what;
        EXPECT_EQ(straight.m_Templates, byList.m_Templates) << what;
        EXPECT_EQ(straight.m_Log, byList.m_Log) << what;
        return bTaken;
    }
    std::string WriteFile(const std::string& name, const std::vector<TaggedValue>& values)
    {
        // Returns the full path so the same file can be loaded again by name.
        m_Dir.WriteBytes(name, WriteTaggedValues(values));
        return m_Dir.File(name);
    }

    CTemplateRegistry m_Registry;
    // An empty set of draw modules passed alongside the registry.
    CModuleDrawMgr m_NoModules;
};

// A drawing of every object kind, in the default template and in slot 2.
std::vector<TaggedValue> SavedDrawingRecords()
{
    // The drawing is built in freshly initialised templates so the records hold only these
    // objects.
    g_pTemplateMgr->Init();
    CObjList& drawing = g_pTemplateMgr->GetDefaultTemplate().m_ObjList;
    auto* pRect = new CObjPline;
    pRect->CreatRectBySize(1, 2, 3, 4);
    pRect->SetCutOffset(0.25, -0.5);
    pRect->SetPenIdx(3);
    pRect->SetRectObj(true);
    drawing.AddNewObj(pRect);
    CCirclePar par;
    par.m_CenterPt = Dbxy(5, 5);
    par.m_Radius = 2.5;
    par.m_EdgeCnt = 12;
    auto* pCircle = new CObjCircle;
    pCircle->Creat(par);
    pCircle->SetPagePar(2.5, 5.0, 12);
    drawing.AddNewObj(pCircle);
    auto* pPoint = new CObjPoint;
    pPoint->SetPt(-1, 9);
    drawing.AddNewObj(pPoint);
    auto* pComposite = new CObjComposite;
    auto* pInner = new CObjPline;
    pInner->CreatLine(0, 0, 1, 1);
    pComposite->GetObjList().AddNewObj(pInner);
    drawing.AddNewObj(pComposite);
    auto* pSlotLine = new CObjPline;
    pSlotLine->CreatLine(2, 2, 3, 3);
    // Slot 2 is filled as well so loading must place objects in a numbered template and not only
    // in the default one.
    g_pTemplateMgr->GetTemplates()[2].m_ObjList.AddNewObj(pSlotLine);
    std::vector<TaggedValue> values;
    WriteModuleBlock(g_pTemplateMgr, values);
    // The manager is emptied again, so only a load can bring the drawing back.
    g_pTemplateMgr->Init();
    return values;
}

// Index of the n-th record (from 0) with this tag.
size_t NthTag(const std::vector<TaggedValue>& values, int tag, int n)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].m_Tag == tag && n-- == 0)
            return i;
    ADD_FAILURE() << "no record " << n << " of tag " << tag;
    // After the failure is reported, index 0 lets the case still run.
    return 0;
}

TaggedValue TextRecord(int tag, const std::string& text)
{
    TaggedValue value(tag);
    value.m_Kind = TaggedValue::KIND_TEXT;
    value.m_Text = text;
    return value;
}

}  // namespace

TEST_F(CMarkFileLoaderTest, SavedDrawingsOfEveryObjectKindLoadStraightAsTheRecordListLoadsThem)
{
    const std::vector<TaggedValue> saved = SavedDrawingRecords();
    // Both settings of clear-before-load are checked, since they change what an open file leaves
    // behind; the setting is restored to true afterwards.
    for (bool bClear : {true, false}) {
        g_pGlobalDrawMgr->SetClearBeforeLoad(bClear);
        EXPECT_TRUE(ExpectSameLoad(WriteFile("saved.mak", saved), "saved")) << bClear;
    }
    g_pGlobalDrawMgr->SetClearBeforeLoad(true);
    // The load left the saved drawing itself.
    bool bTaken = false;
    // Reloading and rewriting must give a byte-identical stream, so the straight load keeps every
    // saved field.
    LoadStraight(m_Dir.File("saved.mak"), bTaken);
    std::vector<TaggedValue> again;
    WriteModuleBlock(g_pTemplateMgr, again);
    EXPECT_EQ(WriteTaggedValues(again), WriteTaggedValues(saved));
}

TEST_F(CMarkFileLoaderTest, RecordsOfOtherFormsGiveWhatTheRecordListLoadGives)
{
    using Edit = std::function<void(std::vector<TaggedValue>&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    // Each case edits a copy of the saved records through NthTag. Index 1 is the module id record
    // that follows the module open tag, and pop_back drops the final record, the module close tag.
    const Case cases[] = {
        {"a point record without its node flag", [](auto& v) { v.erase(v.begin() + NthTag(v, TAG_PT_NODE, 1)); }},
        {"a record between two point records",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_PT_END, 0) + 1, TaggedValue(99, 5)); }},
        {"the pen given as a double", [](auto& v) { v[NthTag(v, TAG_OBJ_PEN, 0)] = TaggedValue(TAG_OBJ_PEN, 2.0); }},
        {"a polyline without cut offsets", [](auto& v) { v.erase(v.begin() + NthTag(v, TAG_CUT_OFFSET_Y, 0)); }},
        {"a circle's edge count twice",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_OBJ_PEN, 2), TaggedValue(TAG_CIRCLE_EDGE_CNT, 99)); }},
        {"a text record in an object", [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_OBJ_PEN, 0), TextRecord(70, "文字")); }},
        {"a stray point close tag in an object",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_OBJ_PEN, 0), TaggedValue(TAG_PT_END)); }},
        {"a point block in a point block",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_PT_X, 0), TaggedValue(TAG_PT_BEGIN)); }},
        {"an object close tag in a point block",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_PT_X, 0), TaggedValue(TAG_OBJ_END)); }},
        {"a template tag in an object",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_OBJ_PEN, 1), TaggedValue(TAG_TEMPLATE_END)); }},
        {"a record between objects",
         [](auto& v) { v.insert(v.begin() + NthTag(v, TAG_OBJ_END, 0) + 1, TaggedValue(TAG_PT_X, 1.0)); }},
        {"an object of an unknown type", [](auto& v) { v[NthTag(v, TAG_OBJ_TYPE, 0)] = TaggedValue(TAG_OBJ_TYPE, 6); }},
        {"the module id as a double", [](auto& v) { v[1] = TaggedValue(TAG_MODULE_ID, 20.0); }},
        {"another module's id", [](auto& v) { v[1] = TaggedValue(TAG_MODULE_ID, 21); }},
        {"a record after the module block", [](auto& v) { v.emplace_back(TAG_PT_X, 1.0); }},
        {"a second module block",
         [](auto& v) { v.insert(v.end(), {TaggedValue(TAG_MODULE_BEGIN), TaggedValue(TAG_MODULE_ID, 20),
                                          TaggedValue(TAG_MODULE_END)}); }},
        {"no module close tag", [](auto& v) { v.pop_back(); }},
    };
    // Only agreement is checked here, not whether the straight load took the file; it may hand an
    // odd form to the record-list load.
    const std::vector<TaggedValue> saved = SavedDrawingRecords();
    for (const Case& c : cases) {
        std::vector<TaggedValue> values = saved;
        c.edit(values);
        ExpectSameLoad(WriteFile("odd.mak", values), c.what);
    }
}

TEST_F(CMarkFileLoaderTest, ShortDamagedAndDeepFilesGiveWhatTheRecordListLoadGives)
{
    const Bytes saved = WriteTaggedValues(SavedDrawingRecords());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Cuts end the file 3 bytes early or keep only its first two bytes.
    std::vector<Case> cases{{"cut in the last record", Bytes(saved.begin(), saved.end() - 3)},
                            {"cut in the count", Bytes(saved.begin(), saved.begin() + 2)},
                            {"empty", Bytes()}};
    Bytes bigCount = saved;
    // The byte at offset 3 is raised so the stored count exceeds what the file holds.
    bigCount[3] = 0x7F;
    cases.push_back({"a count beyond the file", bigCount});
    // One file nests objects exactly as deep as allowed and one a level deeper, so the limit is
    // checked on both sides.
    for (int depth : {kMaxObjNesting, kMaxObjNesting + 1}) {
        std::vector<TaggedValue> values{TaggedValue(TAG_MODULE_BEGIN), TaggedValue(TAG_MODULE_ID, 20),
                                        TaggedValue(TAG_TEMPLATE_BEGIN)};
        // Every level but the innermost has type 4 and opens the next; the innermost has type 2.
        for (int level = 1; level <= depth; ++level)
            values.insert(values.end(), {TaggedValue(TAG_OBJ_BEGIN), TaggedValue(TAG_OBJ_TYPE, level == depth ? 2 : 4)});
        // One object close tag for each level, then the template and module close tags.
        values.insert(values.end(), depth, TaggedValue(TAG_OBJ_END));
        values.insert(values.end(), {TaggedValue(TAG_TEMPLATE_END), TaggedValue(TAG_MODULE_END)});
        cases.push_back({depth == kMaxObjNesting ? "nested as deep as allowed" : "nested too deep",
                         WriteTaggedValues(values)});
    }
    for (const Case& c : cases) {
        m_Dir.WriteBytes("damaged.mak", c.bytes);
        ExpectSameLoad(m_Dir.File("damaged.mak"), c.what);
    }
    // A file that does not exist must fail the same way on both paths.
    ExpectSameLoad(m_Dir.File("missing.mak"), "missing");
}

TEST_F(CMarkFileLoaderTest, DrawingsLargerThanOneReadPartAndObjectsLargerThanTheInPlaceMatchRoundTrip)
{
    g_pTemplateMgr->Init();
    CObjList& drawing = g_pTemplateMgr->GetDefaultTemplate().m_ObjList;
    // 6000 small rectangles make the file span more than two read parts.
    for (int i = 0; i < 6000; ++i) {
        auto* pRect = new CObjPline;
        pRect->CreatRectBySize(i * 3.0, 1.5, 2, 1);
        drawing.AddNewObj(pRect);
    }
    // Every third point is a node, so node flags vary along the long object.
    auto* pLong = new CObjPline;  // about 170 KB of point records
    for (int i = 0; i < 3000; ++i)
        pLong->AddPt(CDataPoint(i * 0.5, i % 7, i % 3 == 0));
    drawing.AddNewObj(pLong);
    std::vector<TaggedValue> values;
    WriteModuleBlock(g_pTemplateMgr, values);
    const Bytes bytes = WriteTaggedValues(values);
    ASSERT_GT(bytes.size(), 2 * CTaggedRecordStream::kPartBytes);

    m_Dir.WriteBytes("large.mak", bytes);
    // The straight load must take a file this large rather than leave it to the record-list load.
    EXPECT_TRUE(ExpectSameLoad(m_Dir.File("large.mak"), "large"));
    std::vector<TaggedValue> again;
    WriteModuleBlock(g_pTemplateMgr, again);
    // Rewriting after the straight load must give back the original bytes.
    EXPECT_EQ(WriteTaggedValues(again), bytes);
}
