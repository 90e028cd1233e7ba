#pragma once
// Ear-mark printing: a template's elements sorted into the print tables, then per tag a framed 16 x 16
// matrix code, two numbers as text and a plot-file drawing, each where the template puts it.
#include "scan_engine/contentstate.h"
#include "scan_engine/enginestate.h"
#include "scan_engine/markoutput.h"
#include "scan_engine/marktemplate.h"
#include "scan_engine/outlineglyph.h"
#include "scan_engine/texttostrokes.h"

#include "platform/com/comtypes.h"

#include <array>
#include <memory>
#include <string>

// What one engine object keeps for ear-mark printing.
struct CEarMarkObject {
    std::string m_TemplateName;
    std::array<int32_t, kPrintColumns> m_RowCounters{};
    int32_t m_NameIndex = 0;
    std::unique_ptr<CellFlagConst> m_pFlags;
};

enum EPrintColumn { COLUMN_MATRIX = 0, COLUMN_NUMBER1 = 1, COLUMN_NUMBER2 = 2, COLUMN_TEXT = 3, COLUMN_FILE = 4 };

class CEarMark {
public:
    // `paths` may be null: system-font characters then fail with error 5.
    CEarMark(CEngineState& engine, CContentState& content, IMarkOutput& out, IGlyphPathSource* paths)
        : m_S(engine), m_C(content), m_Out(out), m_pPaths(paths)
    {
    }

    // Loads `<name without extension>.mc1/.nam` and sorts its elements into the print tables. More than 100
    // elements of one kind: error 9 before the tables change.
    void SetPrintInfo(CEarMarkObject& object, const std::string& templateFileName);
    // Copies the tags' bytes and numbers (all checked first: error 9, nothing changed) and marks them.
    // Returns the number of lines given.
    int32_t CopyEarMarkLines(SAFEARRAY* imageData, SAFEARRAY* strNumber1, SAFEARRAY* strNumber2, SAFEARRAY* arr_Size);
    // Marks tags 1..min(matrix-code count, lines); false when the operator's stop ended it (no further element
    // is marked, no drum turns).
    bool MakeEarMarkData(int32_t lines);
    void MarkEarTagMatrix(int32_t line);
    // Before a print: the spot, the drum and the step markers at their start, the job started unstopped.
    void ResetScanState();
    // After a print: the spot, the drum and the step markers at their start and the stop flag cleared; the note
    // of a stop stays on the thread, so that the print's client can tell a stopped print from a finished one.
    void EndPrint();

private:
    void ResetPositions();
    // The tag's matrix code, numbers and drawing, up to the operator's stop.
    void MarkTag(int32_t tag);
    void MarkNumber(int32_t tag, int column);
    void MarkFile(int32_t tag);
    int32_t ColumnCount(int column) const;
    // A jump or a mark (by the pen) from the current position.
    void MoveFromCurrent(float x, float y);

    CEngineState& m_S;
    CContentState& m_C;
    IMarkOutput& m_Out;
    IGlyphPathSource* m_pPaths;
    CellFlagConst m_Flags;
};
