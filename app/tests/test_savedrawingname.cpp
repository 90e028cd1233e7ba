// A drawing saved under a name that could not name its program is refused on every way a drawing is saved.
#include "app/shellwiring.h"
#include "core/ui/mainfrm.h"
#include "core/ui/qtuiservices.h"
#include "core/ui/tests/mainframetest.h"
#include "objects/commandstack.h"
#include "objects/objcontainer.h"
#include "objects/objlist.h"
#include "objects/objpline.h"
#include "objects/taggedfile.h"
#include "production/dlgkt_zq_flow.h"
#include "production/objcomponentmgr.h"
#include "production/programcutmgr.h"
#include "platform/system/regsettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kBadNameMsg = "程序名无效: 文件名不能含有 / \\ .. 或控制字符";

// The program's UI services with the save dialog answered by the test, the open dialog cancelled and the boxes
// kept instead of shown; the close question is the main frame's own.
class CSaveDialogQtUi : public CQtUiServices {
public:
    bool GetOpenFilePath(const std::string&, std::string&) override { return false; }
    bool GetSaveFilePath(const std::string&, const std::string&, std::string& path) override
    {
        path = m_SavePath;
        return true;
    }
    std::string m_SavePath;
    std::vector<std::string> m_Boxes;

protected:
    bool RunBox(EBoxKind, const std::string& text) override
    {
        m_Boxes.push_back(text);
        return true;
    }
};

class SaveDrawingNameTest : public MainFrameTest {
protected:
    SaveDrawingNameTest()
    {
        WireShell(m_QtUi);
        SetUiServices(&m_QtUi);
        g_pAuthorityMgr->SetCurLevel(2);
        auto* pPline = new CObjPline;
        pPline->AddPt(CDataPoint(Dbxy(1, 2), true));
        pPline->AddPt(CDataPoint(Dbxy(3, 4), true));
        GetObjContainer().AddNewObj(pPline);
    }
    ~SaveDrawingNameTest() override
    {
        g_pObjComponentMgr->LockBindObj(false);
        g_pObjComponentMgr->ClearAll();
        GetObjContainer().GetObjVec().Clear();
        g_CommandStack.ClearAll();
        g_CommandStack.SetSavePoint();
        g_CurMarkFilePath.clear();
    }
    // Each file of the program folder (where the drawings are saved) with its bytes. The folders below it are
    // the modules' own: an open saves the parameter pages of the modules the program registered there.
    std::map<std::string, std::vector<uint8_t>> FolderFiles() const
    {
        std::map<std::string, std::vector<uint8_t>> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path()))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = m_Dir.ReadBytes(entry.path().filename().string());
        return files;
    }

    CSaveDialogQtUi m_QtUi;
};

// "保存MAK" of the line-flow pane, and "保存" of the question over a changed drawing when the program closes or
// another program replaces it (to a name asked for, or to the drawing's own file): a name with "..", "\" or a
// control character shows the open's message and writes nothing; the drawing stays changed and keeps its file,
// and the program stays open. A plain name is saved on each of them.
TEST_F(SaveDrawingNameTest, ANameThatCouldNotNameTheProgramIsNotSaved)
{
    CRegSettings settings(SettingsPath());
    CMainFrame frame(settings);
    CDlgKT_ZQ_Flow flowPane;
    struct Save {
        const char* what;
        bool bOwnFile;  // the drawing's own file (opened from there) is saved; otherwise a name is asked for
        std::function<void()> run;
    };
    const Save saves[] = {
        {"流程控制 保存MAK", false, [&flowPane] { flowPane.OnSaveMak(); }},
        {"关闭, 保存", false, [&frame] { frame.close(); }},
        {"关闭, 保存 its own file", true, [&frame] { frame.close(); }},
        {"打开MAK, 保存", false, [] { g_pProgramCutMgr->RebuildProgram(false, true); }},
    };
    const struct {
        const char* name;
        bool bRefused;
    } names[] = {{"..", true}, {"a..b", true}, {"a\\b", true}, {"a\tb", true}, {"a\x01z", true}, {"张三 2", false}};
    for (const Save& save : saves) {
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(save.what) + ": " + name.name);
            const std::string path = m_Dir.File(std::string(name.name) + ".mak");
            const std::string current = save.bOwnFile ? path : "";
            if (save.bOwnFile)
                m_Dir.WriteBytes(std::string(name.name) + ".mak", {1, 2, 3});
            g_CurMarkFilePath = current;
            m_QtUi.m_SavePath = path;
            m_QtUi.m_Boxes.clear();
            g_CommandStack.MarkChanged();
            const auto before = FolderFiles();
            frame.show();
            CCloseAnswer answer(QMessageBox::Save);
            save.run();
            if (name.bRefused) {
                EXPECT_EQ(std::vector<std::string>{kBadNameMsg}, m_QtUi.m_Boxes);
                EXPECT_EQ(before, FolderFiles());
                EXPECT_TRUE(g_CommandStack.IsChangedSinceSave());
                EXPECT_EQ(current, g_CurMarkFilePath);
                EXPECT_TRUE(frame.isVisible());
            } else {
                EXPECT_GT(std::filesystem::file_size(path), 3u);
                EXPECT_FALSE(g_CommandStack.IsChangedSinceSave());
                std::filesystem::remove(path);
            }
        }
    }
}

}  // namespace
