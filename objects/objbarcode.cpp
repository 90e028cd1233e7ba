/*
 * Encodes text with the zint library and turns the result into polylines held as the barcode
 * object's children. EncodeBarcode sets up a zint symbol so that one module is one vector unit,
 * then reads back a module grid from the vector rectangles or, for MaxiCode, from the encoded bit
 * rows together with hexagon and ring outlines. ReCreat clears the children, Generate scales these
 * to millimetres at m_Origin (outlining a framed grid with CreatStrokes), PlaceStrokes moves and
 * turns the strokes onto the base point, and the fill is rebuilt last.
 */
#include "objects/objbarcode.h"

#include "core/logmgr.h"
#include "objects/objpline.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kDataMatrix = 71;
constexpr int kQrCode = 58;
constexpr int kMaxiCode = 57;
// Corners of each ring outline: 72 corners put a point every 5 degrees.
constexpr int kRingPtCnt = 72;

int SymbologyOfFont(const std::string& fontName)
{
    if (fontName == "QRCode")
        return kQrCode;
    if (fontName == "MAXICODE")
        return kMaxiCode;
    return kDataMatrix;
}

// Closed outline of a regular polygon (x right, y down).
std::vector<Dbxy> ClosedPolygon(double cx, double cy, double radius, int corners, double startDeg)
{
    std::vector<Dbxy> pts;
    // i runs up to corners inclusive and i % corners wraps the last point back to the start angle,
    // so the outline closes with corners + 1 points; for corners 6 and startDeg 90 the angles are
    // 90, 150, 210, 270, 330, 390 and 90 again. corners must not be 0.
    for (int i = 0; i <= corners; ++i) {
        const double a = AngleToRadian(startDeg + 360.0 * (i % corners) / corners);
        pts.emplace_back(cx + radius * std::cos(a), cy + radius * std::sin(a));
    }
    return pts;
}

// Dark cells of the vector rectangles, one module a unit.
void RectsToMatrix(const zint_symbol& symbol, CModuleMatrix& matrix)
{
    matrix.assign(symbol.rows, std::vector<CBarCodeModule>(symbol.width, 0));
    // Each rectangle's edges are rounded to whole modules and clamped to the grid, so a rectangle
    // at x 2 with width 3 darkens columns 2 to 4; cells that no rectangle covers stay 0.
    for (const zint_vector_rect* r = symbol.vector->rectangles; r; r = r->next) {
        const int c0 = static_cast<int>(std::lround(r->x)), c1 = static_cast<int>(std::lround(r->x + r->width));
        const int r0 = static_cast<int>(std::lround(r->y)), r1 = static_cast<int>(std::lround(r->y + r->height));
        for (int row = std::max(r0, 0); row < std::min(r1, symbol.rows); ++row)
            for (int col = std::max(c0, 0); col < std::min(c1, symbol.width); ++col)
                matrix[row][col] = 1;
    }
}

void MaxiShapes(const zint_symbol& symbol, std::vector<std::vector<Dbxy>>& shapes)
{
    // Vector units per module: the symbol's width spans its module columns.
    const double unit = symbol.vector->width / symbol.width;
    for (const zint_vector_hexagon* h = symbol.vector->hexagons; h; h = h->next)
        shapes.push_back(ClosedPolygon(h->x / unit, h->y / unit, h->diameter / 2 / unit, 6, 90.0 + h->rotation));
    for (const zint_vector_circle* c = symbol.vector->circles; c; c = c->next) {
        // Only circles of colour 0 are traced.
        if (c->colour != 0)
            continue;
        const double r = c->diameter / 2 / unit, half = c->width / 2 / unit;
        // A circle with a line width becomes two outlines, at r + half and r - half from the
        // centre, with the band between them; a circle without width becomes a single outline.
        if (half > 0) {
            shapes.push_back(ClosedPolygon(c->x / unit, c->y / unit, r + half, kRingPtCnt, 0));
            shapes.push_back(ClosedPolygon(c->x / unit, c->y / unit, r - half, kRingPtCnt, 0));
        } else {
            shapes.push_back(ClosedPolygon(c->x / unit, c->y / unit, r, kRingPtCnt, 0));
        }
    }
}

}  // namespace

bool EncodeBarcode(int symbology, const std::string& data, CModuleMatrix& matrix,
                   std::vector<std::vector<Dbxy>>& shapes, std::string& error)
{
    // Both outputs are emptied first, so a failure leaves them empty.
    matrix.clear();
    shapes.clear();
    // ZBarcode_Delete releases the symbol on every return path.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        error = "no memory";
        return false;
    }
    symbol->symbology = symbology;
    symbol->input_mode = DATA_MODE;
    symbol->scale = 0.5f;  // one module = one vector unit
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    symbol->output_options = 0;
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(data.data()),
                                                     static_cast<int>(data.size()), 0);
    // Return codes below ZINT_ERROR still give a symbol and are accepted; a symbol without vector
    // output counts as a failure with zint's error text.
    if (rc >= ZINT_ERROR || !symbol->vector) {
        error = symbol->errtxt;
        return false;
    }
    if (symbology == kMaxiCode) {
        // MaxiCode's grid comes from the encoded bit rows, eight modules a byte, lowest bit first:
        // column 10 is bit 2 of byte 1.
        matrix.assign(symbol->rows, std::vector<CBarCodeModule>(symbol->width, 0));
        for (int row = 0; row < symbol->rows; ++row)
            for (int col = 0; col < symbol->width; ++col)
                matrix[row][col] = (symbol->encoded_data[row][col >> 3] >> (col & 7)) & 1;
        MaxiShapes(*symbol, shapes);
    } else {
        RectsToMatrix(*symbol, matrix);
    }
    return true;
}

// The children are rebuilt from the copied settings by ReCreat.
CObjBarCode::CObjBarCode(const CObjBarCode& other) : CObjString(other) { ReCreat(); }

void CObjBarCode::ReCreat()
{
    m_ObjList.Clear();
    // Placing runs only after a successful encode; the fill is rebuilt from m_FillPar either way,
    // so a failed encode leaves an object with no strokes.
    if (Generate(ComposeGbkText()))
        PlaceStrokes();
    CreatFill(m_FillPar);
}

bool CObjBarCode::Generate(const std::string& gbkText)
{
    const int symbology = SymbologyOfFont(m_FontName);
    CModuleMatrix symbol;
    std::vector<std::vector<Dbxy>> shapes;
    std::string error;
    if (!EncodeBarcode(symbology, gbkText, symbol, shapes, error)) {
        GetLog().Log("条码生成失败: " + error, 1);
        return false;
    }
    if (symbology == kMaxiCode) {
        for (const std::vector<Dbxy>& shape : shapes) {
            auto* pLine = new CObjPline;
            for (size_t i = 0; i < shape.size(); ++i)
                pLine->AddPt(CDataPoint(m_Origin.x + shape[i].x * m_ModuleW, m_Origin.y - shape[i].y * m_ModuleH,
                                        i == 0));
            m_ObjList.AddNewObj(pLine);
        }
        return true;
    }
    // A light module all round lets the symbol's outer edges show as boundaries.
    const int cols = symbol.empty() ? 0 : static_cast<int>(symbol.front().size());
    // A 2 x 3 symbol becomes a 4 x 5 grid: a light row, each row with a light module on either
    // side, and another light row.
    CModuleMatrix framed;
    AddZeroRow(framed, cols + 2);
    for (const std::vector<CBarCodeModule>& row : symbol) {
        framed.emplace_back(1, 0);
        framed.back().insert(framed.back().end(), row.begin(), row.end());
        framed.back().push_back(0);
    }
    AddZeroRow(framed, cols + 2);
    CreatStrokes(framed, m_Origin, m_ModuleW, m_ModuleH, m_ObjList);
    return true;
}

void CObjBarCode::PlaceStrokes()
{
    const DbRect box = m_ObjList.GetRect(false);
    CTransformPar move;
    move.m_Type = CTransformPar::MOVE;
    // The strokes' box is moved so its left and bottom edges meet the base point, then turned
    // about that point by the angle from the base point to the second point; an angle of exactly 0
    // skips the turn.
    move.m_Offset_x = m_BasePt.x - box.left;
    move.m_Offset_y = m_BasePt.y - box.bottom;
    m_ObjList.TransformObj(move, -1);
    const double angle = CalLineAngle(m_BasePt, m_SecondPt);
    if (angle == 0.0)
        return;
    CTransformPar rotate;
    rotate.m_Type = CTransformPar::ROTATE;
    rotate.m_BasePt = m_BasePt;
    rotate.m_Angle = angle;
    m_ObjList.TransformObj(rotate, -1);
}

void CObjBarCode::AddZeroRow(CModuleMatrix& matrix, int count)
{
    // A negative count gives an empty row.
    matrix.emplace_back(count > 0 ? count : 0, 0);
}

namespace {
void AddSegment(CObjList& out, double x1, double y1, double x2, double y2)
{
    auto* pLine = new CObjPline;
    pLine->CreatLine(x1, y1, x2, y2);
    out.AddNewObj(pLine);
}
}  // namespace

void CObjBarCode::CreatStrokes(const CModuleMatrix& matrix, const Dbxy& origin, double moduleW, double moduleH,
                               CObjList& out)
{
    if (matrix.empty())
        return;
    const int rows = static_cast<int>(matrix.size());
    const int cols = static_cast<int>(matrix.front().size());
    // Columns past the end of a short row read as light, so rows of different lengths still
    // compare.
    auto at = [&matrix](int r, int c) {
        return c < static_cast<int>(matrix[r].size()) ? matrix[r][c] : CBarCodeModule(0);
    };
    // Vertical edges: at each column boundary q, consecutive rows where columns q - 1 and q differ
    // are merged into one segment; a row 0 1 1 0 gives edges at q 1 and q 3. The left edge of
    // column 0 and the right edge of the last column are never tested, so dark modules there get
    // no outer edge unless the grid is framed.
    for (int q = 1; q < cols; ++q) {
        for (int s = 0; s < rows; ++s) {
            if (at(s, q) == at(s, q - 1))
                continue;
            const int first = s;
            while (s + 1 < rows && at(s + 1, q) != at(s + 1, q - 1))
                ++s;
            const double x = origin.x + q * moduleW;
            AddSegment(out, x, origin.y - first * moduleH, x, origin.y - (s + 1) * moduleH);
        }
    }
    // Horizontal edges are found the same way between rows r - 1 and r, merged along the columns;
    // each row lies moduleH further below origin.
    for (int r = 1; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (at(r, c) == at(r - 1, c))
                continue;
            const int first = c;
            while (c + 1 < cols && at(r, c + 1) != at(r - 1, c + 1))
                ++c;
            const double y = origin.y - r * moduleH;
            AddSegment(out, origin.x + first * moduleW, y, origin.x + (c + 1) * moduleW, y);
        }
    }
}

void CObjBarCode::DumpMatrix(const CModuleMatrix& matrix)
{
    for (const std::vector<CBarCodeModule>& row : matrix) {
        std::string line;
        for (CBarCodeModule m : row)
            line += static_cast<char>('0' + m);
        GetLog().WriteDebugFile(line);
    }
}
