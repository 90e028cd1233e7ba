#pragma once
// PLT import: the pen strokes of an HP-GL style plotter file (PU, PD, PA) become one composite object,
// scaled from plotter units to millimetres by two calibration factors.
#include "core/module.h"

#include <string>
#include <vector>

class CObjList;

// One stored plotter position.
struct CPltPoint {
    int x = 0;           // plotter units
    int y = 0;           // plotter units
    bool bPenUp = false; // the pen was up when the position was stored
};

class CPltReader : public CModule {
public:
    ~CPltReader() override = default;

    void Init() override {}
    void DeclareParams(CParamDecls& decls) override;
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 4; }
    void WriteSettingsReport(std::ostream& os) override;

    // The import with its dialog: the file's strokes are added to the drawing as one composite.
    void OpenPltFile();
    // Fills the points from the file; false when it cannot be read (the points are then empty).
    bool AnalysePltFlie(const std::string& path);
    // Fills the points from the file's lines.
    void AnalysePltLines(const std::vector<std::string>& lines);
    // Builds the composite of the points (centred on the origin, scaled) and appends it to the list. False, and
    // nothing appended, when no point starts a stroke (no points, or only points stored with the pen down
    // before the first pen-up point): an empty composite is no import.
    bool CreateObj(const std::vector<CPltPoint>& points, CObjList& list);
    const std::vector<CPltPoint>& GetPoints() const { return m_Points; }

    double m_ScaleX = 0.024888;  // mm per plotter unit along x
    double m_ScaleY = 0.024875;  // mm per plotter unit along y

private:
    std::vector<CPltPoint> m_Points;
};

extern CPltReader* g_pPltReader;
