/*
 * Implements per-thread error information. One CErrorInfo object serves both interfaces: the
 * ICreateErrorInfo setters fill its fields and the IErrorInfo getters hand them out as new BSTRs.
 * A thread_local slot holds one reference; SetErrorInfo swaps it, GetErrorInfo moves it to the
 * caller, and SetErrorInfoText chains creation, filling and storing.
 */
#include "platform/com/errorinfo.h"

#include "platform/com/bstr.h"

#include <atomic>
#include <string>

namespace {

class CErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown is always answered with the IErrorInfo base, so asking for IUnknown through
        // either interface yields the same pointer.
        if (riid == IID_IUnknown || riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo*>(this);
        else if (riid == IID_ICreateErrorInfo)
            *ppv = static_cast<ICreateErrorInfo*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // The count is atomic, so AddRef and Release from different threads do not lose counts.
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override
    {
        // Tests the value the decrement returned rather than reading again, so only one caller
        // sees zero and deletes.
        ULONG refs = --m_Refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT GetGUID(GUID* pGUID) override { return Out(pGUID, m_Guid); }
    HRESULT GetSource(BSTR* p) override { return OutText(p, m_Source); }
    HRESULT GetDescription(BSTR* p) override { return OutText(p, m_Description); }
    HRESULT GetHelpFile(BSTR* p) override { return OutText(p, m_HelpFile); }
    HRESULT GetHelpContext(uint32_t* p) override { return Out(p, m_HelpContext); }

    HRESULT SetGUID(REFIID rguid) override { m_Guid = rguid; return S_OK; }
    HRESULT SetSource(const OLECHAR* sz) override { return InText(sz, m_Source); }
    HRESULT SetDescription(const OLECHAR* sz) override { return InText(sz, m_Description); }
    HRESULT SetHelpFile(const OLECHAR* sz) override { return InText(sz, m_HelpFile); }
    HRESULT SetHelpContext(uint32_t dw) override { m_HelpContext = dw; return S_OK; }

private:
    template <class T> static HRESULT Out(T* p, const T& value)
    {
        if (!p)
            return E_POINTER;
        *p = value;
        return S_OK;
    }
    static HRESULT OutText(BSTR* p, const std::u16string& text)
    {
        if (!p)
            return E_POINTER;
        *p = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
        return S_OK;
    }
    static HRESULT InText(const OLECHAR* sz, std::u16string& text)
    {
        // Null text clears the field.
        text = sz ? std::u16string(sz) : std::u16string();
        return S_OK;
    }

    // Starts at 1 for the creator's reference.
    std::atomic<ULONG> m_Refs{1};
    GUID m_Guid = GUID_NULL;
    std::u16string m_Source;
    std::u16string m_Description;
    std::u16string m_HelpFile;
    uint32_t m_HelpContext = 0;
};

// The slot releases what it holds when its thread ends.
struct CErrorSlot {
    IErrorInfo* pInfo = nullptr;
    ~CErrorSlot()
    {
        if (pInfo)
            pInfo->Release();
    }
};
// thread_local gives each thread its own slot, whose destructor releases the held object when the
// thread ends.
thread_local CErrorSlot t_ErrorSlot;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_POINTER;
    *pperrinfo = static_cast<ICreateErrorInfo*>(new CErrorInfo);
    return S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo)
{
    // AddRef comes before releasing the old object, so storing the object already in the slot
    // cannot delete it in between.
    if (perrinfo)
        perrinfo->AddRef();
    IErrorInfo* pOld = t_ErrorSlot.pInfo;
    t_ErrorSlot.pInfo = perrinfo;
    if (pOld)
        pOld->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_POINTER;
    *pperrinfo = t_ErrorSlot.pInfo;
    t_ErrorSlot.pInfo = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}

HRESULT SetErrorInfoText(const std::string& source, const std::string& description, REFIID iid)
{
    ICreateErrorInfo* pCreate = nullptr;
    CreateErrorInfo(&pCreate);
    pCreate->SetGUID(iid);
    pCreate->SetSource(Utf16FromUtf8(source).c_str());
    pCreate->SetDescription(Utf16FromUtf8(description).c_str());
    IErrorInfo* pInfo = nullptr;
    // The references run 1 after creation, 2 after QueryInterface, 1 after Release, 2 after
    // SetErrorInfo, and 1 after the last Release, which leaves the slot as sole owner.
    pCreate->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&pInfo));
    pCreate->Release();
    SetErrorInfo(0, pInfo);
    pInfo->Release();
    return S_OK;
}
