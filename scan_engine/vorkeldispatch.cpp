// Late-bound calls of `vorkel_dll`: the member table (dispatch ids, names, argument types) and Invoke,
// which converts the arguments as the run-time library would and calls the virtual-table member.
#include "scan_engine/vorkeldll.h"

#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/com/variant.h"
#include "scan_engine/vbruntime.h"

#include <cmath>
#include <cwctype>
#include <vector>

namespace {

// Parameter and result types used by the member table. The three Arr kinds are by-reference
// SAFEARRAY parameters whose element type BaseTypeOf gives. Bool and Variant occur only as
// results, and None marks a put that returns nothing.
enum class EArg { I2, I4, R4, R8, Bool, Bstr, ArrUI1, ArrR8, ArrBstr, Variant, None };

// One argument made ready for a by-reference parameter: the caller's own variable when its type matches,
// else a converted copy.
struct CArg {
    int16_t i2 = 0;
    int32_t i4 = 0;
    float r4 = 0;
    double r8 = 0;
    BSTR bstr = nullptr;
    SAFEARRAY* array = nullptr;
    // The lambda in the table dereferences this pointer. It points either into the caller's
    // VARIANT storage, so values the member writes reach the caller's variable, or at one of the
    // fields above that holds a converted copy.
    void* pRef = nullptr;
    bool bOwnsBstr = false;
    ~CArg()
    {
        if (bOwnsBstr)
            SysFreeString(bstr);
    }
};

using CArgs = std::vector<CArg>;

// Out slots for the member's return value. StoreResult reads only the one named by the row's
// result type. The bstr and var slots pass their ownership to the caller's VARIANT, or are freed
// when the caller wants no result.
struct CResult {
    int16_t i2 = 0;
    int32_t i4 = 0;
    VARIANT_BOOL b = 0;
    BSTR bstr = nullptr;
    VARIANT var{};
};

using CCall = HRESULT (*)(CVorkelDll&, CArgs&, CResult&);

// One row of the dispatch table. A property has two rows with the same id, one per kind, and
// Invoke tells them apart by the kind bit in wFlags.
struct CMember {
    DISPID id;
    uint16_t kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
    const char* name;
    std::vector<EArg> args;
    EArg result;
    CCall call;
};

// Only correct when the CArg was prepared for the same EArg as the row lists, because
// PrepareScalar and PrepareArray choose where pRef points from that type.
template <class T> T* Ref(CArg& a) { return static_cast<T*>(a.pRef); }

const std::vector<CMember>& Members()
{
    using V = CVorkelDll;
    // Built once, on first use. The order of rows decides which row Invoke takes when several
    // flags are set. For example, Name called with DISPATCH_METHOD|DISPATCH_PROPERTYGET matches
    // the get row, because it comes before the put row.
    static const std::vector<CMember> kMembers = {
        {0x400300A2, DISPATCH_PROPERTYGET, "Name", {}, EArg::Bstr,
         [](V& o, CArgs&, CResult& r) { return o.get_Name(&r.bstr); }},
        {0x400300A2, DISPATCH_PROPERTYPUT, "Name", {EArg::Bstr}, EArg::None,
         [](V& o, CArgs& a, CResult&) { return o.put_Name(*Ref<BSTR>(a[0])); }},
        {0x400300A3, DISPATCH_PROPERTYGET, "File_no_begin", {}, EArg::I4,
         [](V& o, CArgs&, CResult& r) { return o.get_File_no_begin(&r.i4); }},
        {0x400300A3, DISPATCH_PROPERTYPUT, "File_no_begin", {EArg::I4}, EArg::None,
         [](V& o, CArgs& a, CResult&) { return o.put_File_no_begin(*Ref<int32_t>(a[0])); }},
        {0x680300A2, DISPATCH_PROPERTYGET, "DebugID", {}, EArg::I4,
         [](V& o, CArgs&, CResult& r) { return o.get_DebugID(&r.i4); }},
        {0x600300A3, DISPATCH_METHOD, "e_isMarking", {}, EArg::Bool,
         [](V& o, CArgs&, CResult& r) { return o.e_isMarking(&r.b); }},
        {0x600300A4, DISPATCH_METHOD, "e_PrintEarMark", {EArg::ArrUI1, EArg::ArrBstr, EArg::ArrBstr, EArg::ArrUI1},
         EArg::I2,
         [](V& o, CArgs& a, CResult& r) {
             return o.e_PrintEarMark(Ref<SAFEARRAY*>(a[0]), Ref<SAFEARRAY*>(a[1]), Ref<SAFEARRAY*>(a[2]),
                                     Ref<SAFEARRAY*>(a[3]), &r.i2);
         }},
        {0x600300A5, DISPATCH_METHOD, "e_Initlize", {}, EArg::I2,
         [](V& o, CArgs&, CResult& r) { return o.e_Initlize(&r.i2); }},
        {0x600300A6, DISPATCH_METHOD, "e_Relese", {}, EArg::I2,
         [](V& o, CArgs&, CResult& r) { return o.e_Relese(&r.i2); }},
        {0x600300A7, DISPATCH_METHOD, "e_setPrintInfo", {EArg::Bstr}, EArg::Variant,
         [](V& o, CArgs& a, CResult& r) { return o.e_setPrintInfo(Ref<BSTR>(a[0]), &r.var); }},
        {0x600300B5, DISPATCH_METHOD, "Marking_DA", {EArg::R8, EArg::I2}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) { return o.Marking_DA(Ref<double>(a[0]), Ref<int16_t>(a[1]), &r.i2); }},
        {0x600300A8, DISPATCH_METHOD, "usb_laser_open", {EArg::R4, EArg::R4, EArg::I2}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) {
             return o.usb_laser_open(Ref<float>(a[0]), Ref<float>(a[1]), Ref<int16_t>(a[2]), &r.i2);
         }},
        {0x600300AB, DISPATCH_METHOD, "Marking_init_pci",
         {EArg::I2, EArg::I2, EArg::I2, EArg::I2, EArg::I2, EArg::ArrUI1, EArg::I2}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) {
             return o.Marking_init_pci(Ref<int16_t>(a[0]), Ref<int16_t>(a[1]), Ref<int16_t>(a[2]), Ref<int16_t>(a[3]),
                                       Ref<int16_t>(a[4]), Ref<SAFEARRAY*>(a[5]), Ref<int16_t>(a[6]), &r.i2);
         }},
        {0x600300AC, DISPATCH_METHOD, "Marking_data", {EArg::ArrR8}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) { return o.Marking_data(Ref<SAFEARRAY*>(a[0]), &r.i2); }},
        {0x600300AD, DISPATCH_METHOD, "Marking_end",
         {EArg::I4, EArg::I4, EArg::I4, EArg::I4, EArg::I4, EArg::ArrR8}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) {
             return o.Marking_end(Ref<int32_t>(a[0]), Ref<int32_t>(a[1]), Ref<int32_t>(a[2]), Ref<int32_t>(a[3]),
                                  Ref<int32_t>(a[4]), Ref<SAFEARRAY*>(a[5]), &r.i2);
         }},
        {0x600300AE, DISPATCH_METHOD, "Marking_run", {}, EArg::I2,
         [](V& o, CArgs&, CResult& r) { return o.Marking_run(&r.i2); }},
        {0x600300AF, DISPATCH_METHOD, "Marking_stop", {}, EArg::I2,
         [](V& o, CArgs&, CResult& r) { return o.Marking_stop(&r.i2); }},
        {0x600300B0, DISPATCH_METHOD, "Marking_para",
         {EArg::R4, EArg::R4, EArg::I4, EArg::I4, EArg::I4, EArg::I4, EArg::R8, EArg::R4, EArg::R4, EArg::R4, EArg::I4},
         EArg::I2,
         [](V& o, CArgs& a, CResult& r) {
             return o.Marking_para(Ref<float>(a[0]), Ref<float>(a[1]), Ref<int32_t>(a[2]), Ref<int32_t>(a[3]),
                                   Ref<int32_t>(a[4]), Ref<int32_t>(a[5]), Ref<double>(a[6]), Ref<float>(a[7]),
                                   Ref<float>(a[8]), Ref<float>(a[9]), Ref<int32_t>(a[10]), &r.i2);
         }},
        {0x600300B1, DISPATCH_METHOD, "Send_cal_data", {EArg::I4}, EArg::Bool,
         [](V& o, CArgs& a, CResult& r) { return o.Send_cal_data(Ref<int32_t>(a[0]), &r.b); }},
        {0x600300B2, DISPATCH_METHOD, "marking_start", {}, EArg::I2,
         [](V& o, CArgs&, CResult& r) { return o.marking_start(&r.i2); }},
        {0x600300B3, DISPATCH_METHOD, "port_Out_bit", {EArg::I2, EArg::I2}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) { return o.port_Out_bit(Ref<int16_t>(a[0]), Ref<int16_t>(a[1]), &r.i2); }},
        {0x600300B4, DISPATCH_METHOD, "port_In_Bit", {EArg::I2}, EArg::I2,
         [](V& o, CArgs& a, CResult& r) { return o.port_In_Bit(Ref<int16_t>(a[0]), &r.i2); }},
    };
    return kMembers;
}

// A numeric argument's value as a double; false when it holds no number.
bool NumberOf(const VARIANT& v, double& value)
{
    bool bRef = v.vt & VT_BYREF;
    switch (v.vt & VT_TYPEMASK) {
    // Each case reads through the pointer when the variant is by reference, so a ByRef variable of
    // another numeric type still converts.
    case VT_I2: value = bRef ? *v.piVal : v.iVal; return true;
    case VT_I4: value = bRef ? *v.plVal : v.lVal; return true;
    case VT_R4: value = bRef ? *v.pfltVal : v.fltVal; return true;
    case VT_R8: value = bRef ? *v.pdblVal : v.dblVal; return true;
    // VARIANT_BOOL stores True as -1, so a Boolean argument converts as -1 or 0.
    case VT_BOOL: value = bRef ? *v.pboolVal : v.boolVal; return true;
    case VT_UI1: value = bRef ? *v.pbVal : v.bVal; return true;
    default: return false;
    }
}

// Element type for the array kinds, scalar type for the others. Bool, Variant and None map to
// VT_EMPTY.
VARTYPE BaseTypeOf(EArg type)
{
    switch (type) {
    case EArg::I2: return VT_I2;
    case EArg::I4: return VT_I4;
    case EArg::R4: return VT_R4;
    case EArg::R8: return VT_R8;
    case EArg::Bstr: return VT_BSTR;
    case EArg::ArrUI1: return VT_UI1;
    case EArg::ArrR8: return VT_R8;
    case EArg::ArrBstr: return VT_BSTR;
    default: return VT_EMPTY;
    }
}

// An array is accepted only when its element type matches exactly, so an ArrR8 argument sent as
// VT_ARRAY|VT_I4 gives DISP_E_TYPEMISMATCH. A by-reference array passes the caller's SAFEARRAY*
// slot, which lets the member replace it. A by-value array gets the local slot arg.array.
HRESULT PrepareArray(const VARIANT& v, EArg type, CArg& arg)
{
    VARTYPE wanted = VT_ARRAY | BaseTypeOf(type);
    if (v.vt == (VT_BYREF | wanted)) {
        arg.pRef = v.pparray;
    } else if (v.vt == wanted) {
        arg.array = v.parray;
        arg.pRef = &arg.array;
    } else if (v.vt == VT_EMPTY || v.vt == VT_ERROR) {
        // A missing optional argument arrives as VT_ERROR. The member then receives a pointer to a
        // null SAFEARRAY*.
        arg.pRef = &arg.array;  // an absent array
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT PrepareScalar(const VARIANT& v, EArg type, CArg& arg)
{
    VARTYPE wanted = BaseTypeOf(type);
    if (v.vt == (VT_BYREF | wanted)) {
        arg.pRef = v.byref;
        return S_OK;
    }
    // A string is only taken by value as VT_BSTR and is never converted from a number. The BSTR
    // pointer is borrowed from the variant, not copied.
    if (type == EArg::Bstr) {
        if (v.vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        arg.bstr = v.bstrVal;
        arg.pRef = &arg.bstr;
        return S_OK;
    }
    // Any other numeric type, by value or by reference, is converted into the CArg's own field.
    // For example, an I2 parameter given VT_R8 goes through VbCInt, and the member receives
    // &arg.i2, so anything it writes does not reach the caller.
    double value = 0;
    if (!NumberOf(v, value))
        return DISP_E_TYPEMISMATCH;
    try {
        switch (type) {
        case EArg::I2: arg.i2 = VbCInt(value); arg.pRef = &arg.i2; break;
        case EArg::I4: arg.i4 = VbCLng(value); arg.pRef = &arg.i4; break;
        case EArg::R4: arg.r4 = VbCSng(value); arg.pRef = &arg.r4; break;
        default: arg.r8 = value; arg.pRef = &arg.r8; break;
        }
    } catch (const CVbError&) {
        return DISP_E_OVERFLOW;
    }
    return S_OK;
}

HRESULT PrepareArg(const VARIANT& given, EArg type, CArg& arg)
{
    // Removes one level of VT_BYREF|VT_VARIANT, which is how a caller's Variant variable arrives.
    // A null pvarVal keeps the outer variant, and both preparers then reject it as a type
    // mismatch.
    const VARIANT& v = given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal ? *given.pvarVal : given;
    if (type == EArg::ArrUI1 || type == EArg::ArrR8 || type == EArg::ArrBstr)
        return PrepareArray(v, type, arg);
    return PrepareScalar(v, type, arg);
}

// When pVarResult is null, the BSTR and VARIANT results are freed here. Put rows (None) leave
// pVarResult initialised and empty.
void StoreResult(EArg type, CResult& r, VARIANT* pVarResult)
{
    if (!pVarResult) {
        SysFreeString(r.bstr);
        VariantClear(&r.var);
        return;
    }
    VariantInit(pVarResult);
    switch (type) {
    case EArg::I2: pVarResult->vt = VT_I2; pVarResult->iVal = r.i2; break;
    case EArg::I4: pVarResult->vt = VT_I4; pVarResult->lVal = r.i4; break;
    case EArg::Bool: pVarResult->vt = VT_BOOL; pVarResult->boolVal = r.b; break;
    case EArg::Bstr: pVarResult->vt = VT_BSTR; pVarResult->bstrVal = r.bstr; break;
    // A shallow copy: the member's VARIANT contents now belong to the caller, so r.var must not
    // also be cleared.
    case EArg::Variant: *pVarResult = r.var; break;
    default: break;
    }
}

// Copies source and description from the thread's error object, which Member sets before it
// returns a failure. Without such an object nothing is filled in, yet Invoke still returns
// DISP_E_EXCEPTION. The error object is released even when pExcepInfo is null.
void FillException(EXCEPINFO* pExcepInfo, HRESULT hr)
{
    IErrorInfo* pInfo = nullptr;
    if (GetErrorInfo(0, &pInfo) != S_OK)
        return;
    if (pExcepInfo) {
        *pExcepInfo = EXCEPINFO{};
        pInfo->GetSource(&pExcepInfo->bstrSource);
        pInfo->GetDescription(&pExcepInfo->bstrDescription);
        pExcepInfo->scode = hr;
    }
    pInfo->Release();
}

// Compares case-insensitively, one character at a time with towlower. For example, "marking_run"
// matches "Marking_run". Strings of different lengths never match.
bool SameName(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

}  // namespace

// Resolves only the member name. When parameter names are also passed (cNames > 1), their slots
// stay -1 and the call returns DISP_E_UNKNOWNNAME, even though rgDispId[0] may have been filled.
// Each table name is converted from UTF-8 for every comparison.
HRESULT CVorkelDll::GetIDsOfNames(REFIID, OLECHAR** rgszNames, uint32_t cNames, LCID, DISPID* rgDispId)
{
    if (!rgszNames || !rgDispId || cNames == 0)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    // Every slot starts as unknown, so an entry that is not resolved reads -1.
    for (uint32_t i = 0; i < cNames; ++i)
        rgDispId[i] = -1;
    std::u16string name = rgszNames[0] ? std::u16string(rgszNames[0]) : std::u16string();
    for (const CMember& member : Members())
        if (SameName(Utf16FromUtf8(member.name), name)) {
            rgDispId[0] = member.id;
            break;
        }
    if (rgDispId[0] == -1 || cNames > 1)
        hr = DISP_E_UNKNOWNNAME;
    return hr;
}

HRESULT CVorkelDll::Invoke(DISPID dispIdMember, REFIID, LCID, uint16_t wFlags, DISPPARAMS* pDispParams,
                           VARIANT* pVarResult, EXCEPINFO* pExcepInfo, uint32_t* puArgErr)
{
    // Checked first, so calls from a thread other than the creating one are refused before any
    // argument is touched.
    if (std::this_thread::get_id() != m_OwnerThread)
        return RPC_E_WRONG_THREAD;
    if (!pDispParams)
        return E_INVALIDARG;
    const CMember* pMember = nullptr;
    for (const CMember& member : Members())
        if (member.id == dispIdMember && (member.kind & wFlags)) {
            pMember = &member;
            break;
        }
    if (!pMember)
        return DISP_E_MEMBERNOTFOUND;
    bool bPut = pMember->kind == DISPATCH_PROPERTYPUT;
    uint32_t named = pDispParams->cNamedArgs;
    // Methods and property gets take no named arguments. A put takes exactly one,
    // DISPID_PROPERTYPUT, which carries the value. For example, a put of Name with cNamedArgs 0
    // fails here.
    if ((named && !(bPut && named == 1 && pDispParams->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT)) ||
        (bPut && named != 1))
        return DISP_E_PARAMNOTFOUND;
    // Every parameter must be sent, because the count has to equal the row's. An omitted array has
    // to arrive as VT_ERROR to be accepted.
    if (pDispParams->cArgs != pMember->args.size())
        return DISP_E_BADPARAMCOUNT;
    // The vector is sized once, before any argument is prepared. pRef may point into an element,
    // so the vector must not grow after this.
    CArgs args(pMember->args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const VARIANT& given = pDispParams->rgvarg[args.size() - 1 - i];  // arguments come last first
        HRESULT hr = PrepareArg(given, pMember->args[i], args[i]);
        if (FAILED(hr)) {
            if (puArgErr)
                *puArgErr = static_cast<uint32_t>(args.size() - 1 - i);
            return hr;
        }
    }
    CResult result;
    // The variant starts empty, so the VariantClear in StoreResult does nothing when the member
    // never set it.
    VariantInit(&result.var);
    HRESULT hr = pMember->call(*this, args, result);
    if (FAILED(hr)) {
        // These two codes come from a member's checks that run before Member's body and have no
        // error information, so they are returned as they are. Every other failure goes out as
        // DISP_E_EXCEPTION, carrying the text that Member stored.
        if (hr == RPC_E_WRONG_THREAD || hr == E_POINTER)
            return hr;
        FillException(pExcepInfo, hr);
        return DISP_E_EXCEPTION;
    }
    StoreResult(pMember->result, result, pVarResult);
    return S_OK;
}
