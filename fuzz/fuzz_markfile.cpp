// Fuzz target: a mark file (.mak; object files share the format) loaded into the drawing, then the drawing
// stored again (in memory) and cleared.
#include "core/modulemgr.h"
#include "objects/globaldrawmgr.h"
#include "fuzz/fuzzinput.h"
#include "objects/taggedfile.h"
#include "objects/templatemgr.h"

#include <cstdint>

namespace {

// Hands mark-file blocks of the template module's id to it, as the drawing manager does in the program.
class CTemplateBlockProxy : public CModule {
public:
    int GetModuleId() override { return 20; }
    void SaveToDocument(std::vector<TaggedValue>& values) override { g_pTemplateMgr->SaveToDocument(values); }
    void LoadFromDocument(TaggedValueBlock& block) override { g_pTemplateMgr->LoadFromDocument(block); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bRegistered = [] {
        g_ModuleDrawMgr.AddModule(new CTemplateBlockProxy);
        return true;
    }();
    (void)s_bRegistered;
    const std::string path = WriteFuzzInput("in.mak", data, size);
    g_pGlobalDrawMgr->SetClearBeforeLoad(true);
    g_pTemplateMgr->Init();
    if (CTaggedFile().LoadFile(path)) {
        std::vector<TaggedValue> values;
        WriteModuleBlock(g_pTemplateMgr, values);
        WriteTaggedValues(values);
    }
    g_pTemplateMgr->Init();
    return 0;
}
