#pragma once
// The automation interface of the scan engine `vorkel`: class `vorkel_dll` (ProgID "vorkel.vorkel_dll"),
// dual interface `_vorkel_dll`. Slots 0-2 IUnknown, 3-6 IDispatch, 7-28 the members below in this order.
// Every method argument is passed by reference; the automation result is the last parameter. A failed call
// returns a failure HRESULT (run-time error n: 0x800A0000 + n) with the error information set (source
// "vorkel"). All calls must come from the thread that created the object (else RPC_E_WRONG_THREAD).
// The engine implements it; the program calls it through the virtual table after creating the class by ProgID.
#include "platform/com/comtypes.h"

// {7477DEA6-8053-4C3C-9112-0300C8E83C97}
constexpr IID IID__vorkel_dll = {0x7477DEA6, 0x8053, 0x4C3C, {0x91, 0x12, 0x03, 0x00, 0xC8, 0xE8, 0x3C, 0x97}};
// {3EF6ABBE-10F9-47F7-8033-A7C97D909B36}: the previous compatible interface id, answered the same.
constexpr IID IID__vorkel_dll_v0 = {0x3EF6ABBE, 0x10F9, 0x47F7, {0x80, 0x33, 0xA7, 0xC9, 0x7D, 0x90, 0x9B, 0x36}};
// {1E9A1166-FFB3-4FF7-B49F-A21AACE8D452}
constexpr CLSID CLSID_vorkel_dll = {0x1E9A1166, 0xFFB3, 0x4FF7, {0xB4, 0x9F, 0xA2, 0x1A, 0xAC, 0xE8, 0xD4, 0x52}};
// {4CEFF8B1-BEA4-4732-A792-2BDAB6A4194F}, version 11.1
constexpr GUID LIBID_vorkel = {0x4CEFF8B1, 0xBEA4, 0x4732, {0xA7, 0x92, 0x2B, 0xDA, 0xB6, 0xA4, 0x19, 0x4F}};
constexpr const char16_t* kVorkelProgId = u"vorkel.vorkel_dll";

struct _vorkel_dll : IDispatch {
    virtual HRESULT get_Name(BSTR* pRetVal) = 0;                                       // 7, 400300A2
    virtual HRESULT put_Name(BSTR value) = 0;                                          // 8
    virtual HRESULT get_File_no_begin(int32_t* pRetVal) = 0;                           // 9, 400300A3
    virtual HRESULT put_File_no_begin(int32_t value) = 0;                              // 10
    virtual HRESULT get_DebugID(int32_t* pRetVal) = 0;                                 // 11, 680300A2
    virtual HRESULT e_isMarking(VARIANT_BOOL* pRetVal) = 0;                            // 12, 600300A3
    virtual HRESULT e_PrintEarMark(SAFEARRAY** imageData, SAFEARRAY** strNumber1, SAFEARRAY** strNumber2,
                                   SAFEARRAY** arr_Size, int16_t* pRetVal) = 0;        // 13, 600300A4
    virtual HRESULT e_Initlize(int16_t* pRetVal) = 0;                                  // 14, 600300A5
    virtual HRESULT e_Relese(int16_t* pRetVal) = 0;                                    // 15, 600300A6
    virtual HRESULT e_setPrintInfo(BSTR* strTempletFileName, VARIANT* pRetVal) = 0;    // 16, 600300A7
    virtual HRESULT usb_laser_open(float* laserpower, float* laserfre, int16_t* on_off,
                                   int16_t* pRetVal) = 0;                              // 17, 600300A8
    virtual HRESULT Marking_init_pci(int16_t* out_data0, int16_t* out_data1, int16_t* card, int16_t* LaserType,
                                     int16_t* lnghead, SAFEARRAY** rs_n, int16_t* laser_sw,
                                     int16_t* pRetVal) = 0;                            // 18, 600300AB
    virtual HRESULT Marking_data(SAFEARRAY** md, int16_t* pRetVal) = 0;                // 19, 600300AC
    virtual HRESULT Marking_end(int32_t* fileno, int32_t* fileAll, int32_t* MarkM, int32_t* m_sel, int32_t* m_head,
                                SAFEARRAY** md, int16_t* pRetVal) = 0;                 // 20, 600300AD
    virtual HRESULT Marking_run(int16_t* pRetVal) = 0;                                 // 21, 600300AE
    virtual HRESULT Marking_stop(int16_t* pRetVal) = 0;                                // 22, 600300AF
    virtual HRESULT Marking_para(float* ms, float* mms, int32_t* tcf, int32_t* tch, int32_t* tof, int32_t* toh,
                                 double* su, float* laserpower, float* laserfre, float* lasermaxpower,
                                 int32_t* dr_time, int16_t* pRetVal) = 0;              // 23, 600300B0
    virtual HRESULT Send_cal_data(int32_t* lnghead, VARIANT_BOOL* pRetVal) = 0;        // 24, 600300B1
    virtual HRESULT marking_start(int16_t* pRetVal) = 0;                               // 25, 600300B2
    virtual HRESULT port_Out_bit(int16_t* intBit, int16_t* intV, int16_t* pRetVal) = 0; // 26, 600300B3
    virtual HRESULT port_In_Bit(int16_t* intBit, int16_t* pRetVal) = 0;                // 27, 600300B4
    virtual HRESULT Marking_DA(double* V, int16_t* p, int16_t* pRetVal) = 0;           // 28, 600300B5
};
