#pragma once
// The creatable class `vorkel_dll`: the object's own data (Name, File_no_begin, DebugID, the marking flag)
// and the members of `_vorkel_dll`, which run the engine of the creating thread. Job members of one
// process run one at a time; a job member entered again from the window messages that a running member
// lets run fails with error 5.
#include "scan_engine/earmark.h"
#include "platform/com/vorkelinterface.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class CVorkelDll final : public _vorkel_dll, public ISupportErrorInfo {
public:
    CVorkelDll();
    ~CVorkelDll();
    // Objects alive in the process (the server may unload at 0).
    static long LiveObjects();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeInfoCount(uint32_t* pctinfo) override;
    HRESULT GetTypeInfo(uint32_t iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, OLECHAR** rgszNames, uint32_t cNames, LCID lcid, DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, uint16_t wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, uint32_t* puArgErr) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT get_Name(BSTR* pRetVal) override;
    HRESULT put_Name(BSTR value) override;
    HRESULT get_File_no_begin(int32_t* pRetVal) override;
    HRESULT put_File_no_begin(int32_t value) override;
    HRESULT get_DebugID(int32_t* pRetVal) override;
    HRESULT e_isMarking(VARIANT_BOOL* pRetVal) override;
    HRESULT e_PrintEarMark(SAFEARRAY** imageData, SAFEARRAY** strNumber1, SAFEARRAY** strNumber2, SAFEARRAY** arr_Size,
                           int16_t* pRetVal) override;
    HRESULT e_Initlize(int16_t* pRetVal) override;
    HRESULT e_Relese(int16_t* pRetVal) override;
    HRESULT e_setPrintInfo(BSTR* strTempletFileName, VARIANT* pRetVal) override;
    HRESULT usb_laser_open(float* laserpower, float* laserfre, int16_t* on_off, int16_t* pRetVal) override;
    HRESULT Marking_init_pci(int16_t* out_data0, int16_t* out_data1, int16_t* card, int16_t* LaserType,
                             int16_t* lnghead, SAFEARRAY** rs_n, int16_t* laser_sw, int16_t* pRetVal) override;
    HRESULT Marking_data(SAFEARRAY** md, int16_t* pRetVal) override;
    HRESULT Marking_end(int32_t* fileno, int32_t* fileAll, int32_t* MarkM, int32_t* m_sel, int32_t* m_head,
                        SAFEARRAY** md, int16_t* pRetVal) override;
    HRESULT Marking_run(int16_t* pRetVal) override;
    HRESULT Marking_stop(int16_t* pRetVal) override;
    HRESULT Marking_para(float* ms, float* mms, int32_t* tcf, int32_t* tch, int32_t* tof, int32_t* toh, double* su,
                         float* laserpower, float* laserfre, float* lasermaxpower, int32_t* dr_time,
                         int16_t* pRetVal) override;
    HRESULT Send_cal_data(int32_t* lnghead, VARIANT_BOOL* pRetVal) override;
    HRESULT marking_start(int16_t* pRetVal) override;
    HRESULT port_Out_bit(int16_t* intBit, int16_t* intV, int16_t* pRetVal) override;
    HRESULT port_In_Bit(int16_t* intBit, int16_t* pRetVal) override;
    HRESULT Marking_DA(double* V, int16_t* p, int16_t* pRetVal) override;

private:
    // Runs a member on the creating thread. Every exception becomes a failing HRESULT with error information
    // carrying its text: a CVbError its own result, bad_alloc error 7, anything else E_FAIL.
    HRESULT Member(const std::function<void()>& body);
    // The same for job members: one at a time in the process, not entered again on the same thread.
    HRESULT JobMember(const std::function<void()>& body);
    // After a failed job member: the laser off, the pen up and the page idle, whatever failed.
    static void LeaveLaserOff();
    HRESULT NotAvailable(const char* what);

    std::atomic<ULONG> m_Refs{1};
    std::thread::id m_OwnerThread;
    std::u16string m_Name;
    int32_t m_File_no_begin = 0;
    int32_t m_DebugID = 0;
    VARIANT_BOOL m_bMarking = VARIANT_FALSE;
    CEarMarkObject m_EarMark;
};
