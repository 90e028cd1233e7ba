#include "app/shellwiring.h"

#include "core/ui/childfrm.h"
#include "core/ui/mainfrm.h"
#include "core/ui/qtuiservices.h"
#include "editor/ui/dorvilaserview.h"
#include "editor/ui/viewtoolbar.h"
#include "editor/viewmodel.h"
#include "objects/taggedfile.h"

void WireShell(CQtUiServices& ui)
{
    ui.SetViewRefresher([] {
        if (CViewModel* pView = GetActiveView())
            pView->RefreshView();
    });
    // The drawing view, and its drawing commands on the main frame's toolbar.
    SetDrawingViewFactory([] {
        auto* pView = new CDorviLaserView;
        if (CMainFrame* pFrame = GetMainFrame(); pFrame && pFrame->GetToolBar())
            new CViewToolBar(pFrame->GetToolBar(), pView);
        return pView;
    });
    SetMainFrameBuilder([](CMainFrame& frame) {
        frame.SetCommandHandler(ID_OPEN_MARK_FILE, [] { OnMarkFileOpenCmd(); });
        frame.SetCommandHandler(ID_SAVE_MARK_FILE, [] { OnMarkFileSaveCmd(); });
        frame.SetCommandHandler(ID_SAVE_MARK_FILE_AS, [] { OnMarkFileSaveAsCmd(); });
    });
}
