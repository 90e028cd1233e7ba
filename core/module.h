#pragma once
// CModule: base of every module. Each module exists once, is created before the application starts and is
// reached through its global pointer; a registry (CModuleMgr) drives it. The contract of each operation:
//
//   Init                 main thread, once, after its parameters were loaded (LoadAllParams) and after every
//                        module before it in the registry started. Open files, devices, ports, threads here.
//   DeclareParams        main thread, no side effects; appends the module's parameter declarations
//                        (paramdecl.h) from which its page, its .var files and its report are built. Base: none.
//   CreatePropertyGroup  main thread; returns a new group (caller owns it) or null when the module has no
//                        parameters. Building the group loads each visible parameter from its .var file and
//                        registers it in the registry's parameter map (see propertie.h, AddParam).
//   OnParamChanged       main thread, after one of its parameters was edited in a pane and saved.
//   GetModuleId          any thread; the fixed id that parameter pages and document blocks are matched by.
//   DrawOverlay          main thread, from the view's paint.
//   WriteSettingsReport  main thread; header line then one line per reported declaration (WriteDeclaredReport).
//   SaveToDocument       main thread; appends the module's records to the document's value list.
//   LoadFromDocument     main thread; reads back the module's own block (markers excluded).
//   OnWorkStart/End      the command-runner thread of a work run.
//   OnExit               main thread at program exit, after g_bAppExit was set; release hardware here. Its
//                        lines are still logged and its messages shown; worker threads are silent by then.
#include "core/taggedvalue.h"

#include <ostream>
#include <vector>

class CDrawContext;
class CParamDecls;
class CPropertyGridProperty;

class CModule {
public:
    virtual ~CModule() = default;
    virtual void Init() {}
    virtual void DeclareParams(CParamDecls& decls) { (void)decls; }
    virtual CPropertyGridProperty* CreatePropertyGroup() { return nullptr; }
    virtual void OnParamChanged() {}
    virtual int GetModuleId() { return 0; }
    virtual void DrawOverlay(CDrawContext* pDC) { (void)pDC; }
    virtual void WriteSettingsReport(std::ostream& os) { (void)os; }
    virtual void SaveToDocument(std::vector<TaggedValue>& values) { (void)values; }
    virtual void LoadFromDocument(TaggedValueBlock& block) { (void)block; }
    virtual void OnWorkStart() {}
    virtual void OnWorkEnd() {}
    virtual void OnExit() {}
};
