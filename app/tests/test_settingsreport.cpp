/*
 * Checks that each module's settings report holds only lines its own parameter declarations
 * account for. Inside a startup scenario, the test installs the program's services and module
 * lists. It builds one module from each factory of the device and draw managers, and adds two
 * modules that report without being registered. Each module then goes through
 * ExpectEveryLineDeclared, which splits the report into CRLF lines and matches every non-header
 * line against the prefixes of the declarations marked as reported.
 */
#include "app/moduleregistry.h"
#include "app/programservices.h"
#include "app/tests/startupscenario.h"
#include "core/modulemgr.h"
#include "core/paramdecl.h"
#include "core/tests/tempdir.h"
#include "marking/devicecut.h"
#include "motion/camerakeyence.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Splits the report at each "\r\n" and drops the separators. Text after the last CRLF is not
// returned: "a\r\nb\r\n" gives {"a", "b"}, but "a\r\nb" gives only {"a"}.
std::vector<std::string> ReportLines(CModule& module)
{
    std::ostringstream os;
    module.WriteSettingsReport(os);
    std::vector<std::string> lines;
    const std::string text = os.str();
    for (size_t begin = 0, end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
        lines.push_back(text.substr(begin, end - begin));
    return lines;
}

// Every line a module reports below its headers starts with the report text of one of the module's own
// declared parameters: no module writes a line by hand that its declarations do not hold.
void ExpectEveryLineDeclared(CModule& module, size_t& checked)
{
    const CParamDecls decls = DeclaredParams(module);
    std::vector<std::string> prefixes;
    for (const CParamDecl& decl : decls.Items())
        if (decl.IsReported())
            prefixes.push_back(ReportLinePrefix(decl, decls.GetReportStyle()));
    for (const std::string& line : ReportLines(module)) {
        // rfind from position 0 is a starts-with test; module header lines are skipped and not
        // counted.
        if (line.rfind("[模块] [", 0) == 0)
            continue;
        bool bDeclared = false;
        for (const std::string& prefix : prefixes)
            bDeclared = bDeclared || line.rfind(prefix, 0) == 0;
        EXPECT_TRUE(bDeclared) << typeid(module).name() << ": \"" << line << "\" has no declaration";
        // Counts every checked line, declared or not, so the caller can tell that some report had
        // content.
        ++checked;
    }
}

TEST(SettingsReport, EveryReportLineOfEveryModuleHasADeclaration)
{
    RunStartupScenario([] {
        CTempDir dir;
        InstallProgramServices();
        InstallModuleLists();
        std::vector<CModule*> modules;
        // Both managers' factory lists are walked, and each make() call builds a fresh module.
        for (const CModuleMgr* pMgr : {static_cast<CModuleMgr*>(&g_ModuleDeviceMgr),
                                       static_cast<CModuleMgr*>(&g_ModuleDrawMgr)})
            for (const auto& make : pMgr->GetModuleList())
                modules.push_back(make());
        // Modules that report without being registered.
        CDeviceCut cut;
        // The camera module and the stack-held cut are used while the loop below runs inside this
        // lambda.
        modules.push_back(g_pCameraKeyence);
        modules.push_back(&cut);
        size_t checked = 0;
        for (CModule* pModule : modules)
            ExpectEveryLineDeclared(*pModule, checked);
        // Keeps the test from passing when every report is empty or holds only headers.
        EXPECT_GT(checked, 0u);
    });
}

}  // namespace
