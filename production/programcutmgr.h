#pragma once
// Cutting-program module (device module, id 0: no page, no document block): the program name (the last opened
// drawing file's name), the rebuild of the placed workpieces, their marks and order from the drawing, the move
// of the whole drawing onto a product, the cut of one located product with its work record, and the
// work-parameter file WorkPar/<program>.txt with the device panel's values.
#include "core/geometry.h"
#include "core/module.h"
#include "production/workparfile.h"

#include <mutex>
#include <string>

class CProduct;

class CProgramCutMgr : public CModule {
public:
    // The device panel takes its fields from the modules.
    void Init() override;

    // Rebuilds the production data from the drawing; with bOpen the drawing is first replaced by a file
    // chosen in the open dialog (DXF or mark file), once the close question lets a changed drawing go. A
    // kept drawing, a cancelled or a refused open changes nothing (the drawing, whether it counts as changed,
    // the placed workpieces and the measured marks) and rebuilds nothing: false then, a refused file told by
    // its reason alone. True when a file was opened (or none was asked for). False, nothing changed, when the
    // machine gate refuses a work change (shown).
    bool RebuildProgram(bool bDxf, bool bOpen);
    // The mark-file open, then every parameter of both maps saved (also when nothing was opened); nothing when
    // the machine gate refuses a work change (shown).
    bool OpenMakFile();
    // Rebuilds from the present drawing, then the mark-file save dialog (command "原图保存为mak").
    void SaveSrcMakFile();
    // The drawing's centre onto target; every product's measured marks are cleared.
    void MoveObjData(const Dbxy& target);
    // Both measured marks taken, or, when the drawing has no two locating marks, the flows let it work without.
    bool IsLocated(const CProduct& product) const;
    // The machine's initialisation through the common flows; true when it ran to its end.
    bool InitDevice();
    // Cuts the located product through the multiple-area marking flow (bSel: only the selected workpieces),
    // clears the product's measured marks and appends its work record, the last act before it returns (a caller
    // that counts the piece does so right after; a record that cannot be written is shown to the operator with
    // its file and line, and the cut still counts). Not located: "请先进行定位操作" and false. A failed or
    // stopped flow: false, no record, the marks kept.
    bool CutProduct(CProduct* pProduct, bool bSel);
    std::string GetProgramName() const;
    // The name of the program's files: a name that CheckProgramName (objects/taggedfile.h) refuses leaves no
    // program.
    void SetProgramName(const std::string& name);
    // <program folder>/WorkPar/<program>.txt; empty without a program.
    std::string GetWorkParPath() const;
    // The device values the file holds, as they are now.
    CWorkParValues GetWorkParValues() const;
    // Writes the file through a temporary file (the folder made when missing). Nothing without a program;
    // false, logged "[Error]", when it could not be written.
    bool WriteWorkParFile();
    // Reads the file into the products and device values; a count mismatch ("ReadWorkParFile 参数product
    // 数量不一致!"), a line that is not a number or a cut or cycle count outside its range ("[Error]") changes
    // nothing. False then.
    bool ReadWorkParFile();
    // The mark areas collect the drawing data of product 1 (moved onto its base point).
    void CollectProductWorkData();

private:
    void ApplyWorkParValues(const CWorkParValues& values, int readCnt);

    mutable std::mutex m_Mutex;
    std::string m_ProgramName;
};

extern CProgramCutMgr* g_pProgramCutMgr;
