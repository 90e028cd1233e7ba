#pragma once
// The client of the scan engine `vorkel` for one marking job: it creates the engine object by its ProgID on
// the calling thread, wraps each engine call and ends the object and the thread's COM use when it ends.
// Every wrapper throws CExceptionMsg when the engine call fails (text: the engine's error description), so a
// failed call ends the job; the engine's 16-bit results are handed back unjudged.
// NOTE: one object per job, used only on the thread that made it (the engine keeps its state per thread).
#include "marking/markingservices.h"
#include "platform/com/comtypes.h"

#include <cstdint>
#include <vector>

struct _vorkel_dll;

// The job values of one Marking_para call, in the engine's argument types and order.
struct CVbMarkPara {
    float m_Ms = 0;             // mark speed, mm/s
    float m_Mms = 0;            // jump speed, mm/s
    int32_t m_Tcf = 0;          // µs
    int32_t m_Tch = 0;          // µs
    int32_t m_Tof = 0;          // µs
    int32_t m_Toh = 0;          // µs
    double m_Su = 0;            // mm per 1000 DAC counts
    float m_LaserPower = 0;     // %
    float m_LaserFre = 0;       // kHz
    float m_LaserMaxPower = 0;  // %
    int32_t m_DrTime = 0;       // µs
};

class CDorviVbDllMgr {
public:
    static constexpr int kPortCnt = 5;  // entries of the port array rs_n
    static constexpr int16_t kPciCard = 0;
    static constexpr int16_t kOfflineCard = 1;

    CDorviVbDllMgr() = default;
    CDorviVbDllMgr(const CDorviVbDllMgr&) = delete;
    CDorviVbDllMgr& operator=(const CDorviVbDllMgr&) = delete;
    // Releases the engine object and balances this object's COM initialisation of the thread.
    virtual ~CDorviVbDllMgr();

    // COM on the thread, then the engine object by "vorkel.vorkel_dll". Throws CExceptionMsg
    // "mark dll 的com 组件创建失败!" when the engine cannot be created.
    virtual void CreateComObject();
    bool IsReady() const { return bReady; }

    // Job set-up (Marking_init_pci) with the latch bytes of outputs 0-7 (low) and 8-15 (high), the galvo
    // settings and the offline cards' ports; creates the engine first when needed.
    void VbIniCard(int low, int high);
    // The card the last set-up chose: kPciCard or kOfflineCard.
    int16_t GetCard() const { return m_Card; }
    void MarkingPara(const CVbMarkPara& par);
    int16_t MarkingStart();
    // Sends one polyline list as a vector array (Marking_data). Throws CExceptionMsg when the array cannot
    // be built: the list is never skipped.
    void MarkingData(const PolylineList& list);
    // md may be null (no array).
    int16_t MarkingEnd(int32_t fileno, int32_t fileAll, int32_t MarkM, int32_t m_sel, int32_t m_head, SAFEARRAY* md);
    int16_t MarkingStop();
    int16_t MarkingDA(double V, int16_t p);

    // Vector array of a list: for each polyline with points its count and x, y pairs (mm), then 0.0; each
    // polyline without points adds one more 0.0 at the end. Null when the array cannot be made. The caller
    // destroys it.
    static SAFEARRAY* PolylinesToSafeArray(const PolylineList& list);
    // The values from index 0 and zeros after them, three times as long as the list; null when the array
    // cannot be made. The caller destroys it.
    static SAFEARRAY* ValuesToSafeArray(const std::vector<double>& values);

private:
    // The engine object, created when needed.
    _vorkel_dll& Dll();
    // Throws CExceptionMsg for a failed engine call.
    static void CheckCall(HRESULT hr, const char* member);

    bool bReady = false;
    _vorkel_dll* m_pVorkelDll = nullptr;
    bool m_bComInit = false;
    int16_t m_Card = kPciCard;
};
