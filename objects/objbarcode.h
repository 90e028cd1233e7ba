#pragma once
// A barcode (type 7, shown as "条码"): its composed text encoded as a DataMatrix, QR or MaxiCode symbol
// whose dark areas are outlined by polylines, one module 1 mm, the lower left corner on the base point and
// turned towards the second point like a text.
#include "objects/objstring.h"

#include <vector>

using CBarCodeModule = unsigned char;  // 1 dark, 0 light
using CModuleMatrix = std::vector<std::vector<CBarCodeModule>>;  // row 0 on top

class CObjBarCode : public CObjString {
public:
    CObjBarCode() = default;

    std::string GetTypeName() const override { return "条码"; }
    CObjBase* Clone() const override { return new CObjBarCode(*this); }
    int GetType() const override { return OBJ_STRING; }
    // Encodes the text in the symbology of the font name (DataMatrix for any name but "QRCode" and
    // "MAXICODE"); an encoder error leaves no children and is logged.
    void ReCreat() override;

    // Appends a light row of count modules.
    static void AddZeroRow(CModuleMatrix& matrix, int count);
    // Outlines the dark areas of the matrix with axis-parallel two-point polylines into out; the matrix's
    // top left corner at origin, rows going down (y grows upwards).
    static void CreatStrokes(const CModuleMatrix& matrix, const Dbxy& origin, double moduleW, double moduleH,
                             CObjList& out);
    // Every row's modules as digits, one line a row, into the debug file.
    static void DumpMatrix(const CModuleMatrix& matrix);

    Dbxy GetOrigin() const { return m_Origin; }
    double GetModuleW() const { return m_ModuleW; }  // mm
    double GetModuleH() const { return m_ModuleH; }  // mm

protected:
    CObjBarCode(const CObjBarCode& other);

private:
    // The symbol's strokes into the child list at the origin; false (nothing added) on an encoder error.
    bool Generate(const std::string& gbkText);
    void PlaceStrokes();

    Dbxy m_Origin;          // mm, top left corner of the module grid before placing
    double m_ModuleW = 1.0;  // mm
    double m_ModuleH = 1.0;  // mm
};

// Encodes GBK bytes in a symbology (71 DataMatrix, 58 QRCode, 57 MAXICODE). matrix gets the module grid
// (MaxiCode: its hexagon grid by rows); shapes gets MaxiCode's hexagons and rings as closed outlines in
// module units (x right, y down from the top left corner). False with error text on failure.
bool EncodeBarcode(int symbology, const std::string& data, CModuleMatrix& matrix,
                   std::vector<std::vector<Dbxy>>& shapes, std::string& error);
