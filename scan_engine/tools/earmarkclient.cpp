/*
 * Reads tag lists and drives the engine's automation members for a headless job. ReadTagsFile
 * turns each tab-separated line into a tag whose code modules come from an image. CEarMarkClient
 * is used as Create, Initialize, SetTemplate, then PrintTags, each returning false with the reason
 * in `error`. Its destructor releases the engine and ends COM only if they were obtained. Every
 * HRESULT passes through Succeeded, which appends the COM error description when one is set.
 * CHeadlessHost answers message boxes with their default and runs the pump callback.
 */
#include "scan_engine/tools/earmarkclient.h"

#include "platform/com/bstr.h"
#include "platform/com/combase.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"
#include "scan_engine/tools/traceimage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
// Empty fields between tabs are kept, but a trailing tab adds no empty last field: "a\tb\t" gives
// 2 fields.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

// Safe arrays made for one call and destroyed with it.
class CSafeArray {
public:
    // A zero-based vector of `count` elements, destroyed when the object leaves scope.
    CSafeArray(VARTYPE vt, size_t count) : m_pArray(SafeArrayCreateVector(vt, 0, static_cast<ULONG>(count))) {}
    ~CSafeArray() { SafeArrayDestroy(m_pArray); }
    CSafeArray(const CSafeArray&) = delete;
    CSafeArray& operator=(const CSafeArray&) = delete;
    template <typename T> T* Data() { return static_cast<T*>(m_pArray->pvData); }
    // The address is handed out because the engine's members take SAFEARRAY**.
    SAFEARRAY** Ref() { return &m_pArray; }

private:
    SAFEARRAY* m_pArray;
};
}  // namespace

// `tags` is cleared first; on failure it keeps the tags read so far. Line numbers count every
// line, empty ones included, so messages point at the right line.
bool ReadTagsFile(const std::string& path, std::vector<CEarTag>& tags, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = path + ": cannot be opened";
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    tags.clear();
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // A carriage return before the newline is dropped so CR LF files split the same way.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (fields.size() != 3) {
            error = path + ":" + std::to_string(number) + ": expected code image, number 1 and number 2 between tabs";
            return false;
        }
        // The limit check comes before the image is read, so the 101st non-empty line fails.
        if (tags.size() == kMostTags) {
            error = path + ": more than " + std::to_string(kMostTags) + " tags";
            return false;
        }
        CEarTag tag;
        std::filesystem::path image = fields[0];
        // Relative image paths resolve against the tags file's folder, not the working directory.
        if (image.is_relative())
            image = folder / image;
        if (!ReadCodeModules(image.string(), tag.m_Code, error))
            return false;
        tag.m_Number1 = fields[1];
        tag.m_Number2 = fields[2];
        tags.push_back(tag);
    }
    return true;
}

EMsgBoxAnswer CHeadlessHost::MessageBox(const std::string& text, const std::string& title, EMsgBoxButtons buttons,
                                        EMsgBoxIcon)
{
    std::fprintf(stderr, "message box \"%s\": %s\n", title.c_str(), text.c_str());
    // YesNo boxes answer Yes; every other kind answers Ok.
    return buttons == EMsgBoxButtons::YesNo ? EMsgBoxAnswer::Yes : EMsgBoxAnswer::Ok;
}

void CHeadlessHost::PumpMessages()
{
    if (m_Pump)
        m_Pump();
}

// The engine is released before CoUninitialize, while COM is still up.
CEarMarkClient::~CEarMarkClient()
{
    if (m_pEngine)
        m_pEngine->Release();
    if (m_bComStarted)
        CoUninitialize();
}

// The code is printed as eight hex digits, such as 0x80004005. GetErrorInfo returns S_OK only when
// error information is set, and its description is then appended.
bool CEarMarkClient::Succeeded(HRESULT hr, const char* member, std::string& error)
{
    if (!FAILED(hr))
        return true;
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    error = std::string(member) + " failed (" + code + ")";
    IErrorInfo* pInfo = nullptr;
    if (GetErrorInfo(0, &pInfo) == S_OK) {
        BSTR description = nullptr;
        pInfo->GetDescription(&description);
        error += ": " + Utf8FromBstr(description);
        SysFreeString(description);
        pInfo->Release();
    }
    return false;
}

bool CEarMarkClient::Create(const std::string& programFolder, std::string& error)
{
    // The class-table folder is set before COM starts. m_bComStarted is set only after
    // CoInitialize succeeds, so the destructor stays balanced.
    CoSetProgramFolder(programFolder);
    if (!Succeeded(CoInitialize(nullptr), "CoInitialize", error))
        return false;
    m_bComStarted = true;
    CLSID clsid{};
    if (!Succeeded(CLSIDFromProgID(kVorkelProgId, &clsid), "CLSIDFromProgID", error))
        return false;
    return Succeeded(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__vorkel_dll,
                                      reinterpret_cast<void**>(&m_pEngine)),
                     "CoCreateInstance", error);
}

bool CEarMarkClient::Initialize(std::string& error)
{
    int16_t result = 0;
    // Only the HRESULT decides; the returned result is not looked at.
    return Succeeded(m_pEngine->e_Initlize(&result), "e_Initlize", error);
}

bool CEarMarkClient::SetTemplate(const std::string& templateFile, std::string& error)
{
    BSTR name = BstrFromUtf8(templateFile);
    VARIANT answer;
    VariantInit(&answer);
    // The name is freed and the answer cleared whether or not the call failed; the answer's
    // content is not used.
    HRESULT hr = m_pEngine->e_setPrintInfo(&name, &answer);
    SysFreeString(name);
    VariantClear(&answer);
    return Succeeded(hr, "e_setPrintInfo", error);
}

// The image array holds each tag's 32 code bytes back to back. The sizes array holds the tag count
// at index 0, then each tag's byte count: 2 tags give 64 image bytes and sizes {2, 32, 32}. The
// limit of 100 keeps the count within a byte.
bool CEarMarkClient::PrintTags(const std::vector<CEarTag>& tags, std::string& error)
{
    if (tags.size() > kMostTags) {
        error = "more than " + std::to_string(kMostTags) + " tags";
        return false;
    }
    const size_t codeBytes = std::tuple_size_v<decltype(CEarTag::m_Code)>;
    CSafeArray image(VT_UI1, tags.size() * codeBytes), number1(VT_BSTR, tags.size()), number2(VT_BSTR, tags.size()),
        sizes(VT_UI1, tags.size() + 1);
    sizes.Data<uint8_t>()[0] = static_cast<uint8_t>(tags.size());
    for (size_t n = 0; n < tags.size(); ++n) {
        std::copy(tags[n].m_Code.begin(), tags[n].m_Code.end(), image.Data<uint8_t>() + n * codeBytes);
        number1.Data<BSTR>()[n] = BstrFromUtf8(tags[n].m_Number1);
        number2.Data<BSTR>()[n] = BstrFromUtf8(tags[n].m_Number2);
        sizes.Data<uint8_t>()[n + 1] = static_cast<uint8_t>(codeBytes);
    }
    int16_t result = 0;
    // Only the HRESULT decides success; `result` is not checked.
    return Succeeded(m_pEngine->e_PrintEarMark(image.Ref(), number1.Ref(), number2.Ref(), sizes.Ref(), &result),
                     "e_PrintEarMark", error);
}
