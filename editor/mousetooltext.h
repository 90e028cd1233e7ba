#pragma once
// The text tool (16) and the barcode tool (17): one left click makes a text or a barcode at the clicked
// point in the font manager's current font, as one undo step; then the tool is done.
#include "editor/mousetool.h"

class CObjString;

class CMouseToolText : public CMouseTool {
public:
    void OnLButtonDown(unsigned nFlags, CPoint point, CDrawContext* pDC) override;
    bool IsOneShot() const override { return true; }

protected:
    // A new, empty object of the tool's kind (ownership to the caller).
    virtual CObjString* NewObj() const;
};

class CMouseToolBarCode : public CMouseToolText {
protected:
    CObjString* NewObj() const override;
};
