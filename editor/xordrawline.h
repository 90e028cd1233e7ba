#pragma once
// Rubber lines of the mouse tools: two-point lines drawn in XOR, so that drawing one again erases it.
#include "core/drawcontext.h"
#include "core/geometry.h"

class CMouseTool;

// The line from `from` to `to` (logical units) with the pen in R2_XORPEN; the previous mode is restored.
void XorDrawLine(CDrawContext* pDC, const CPen& pen, const CPoint& from, const CPoint& to);

// Moves the tool's rubber line from `from` (mm): the line to the tool's last point, if it has one, is erased,
// the line to `to` (logical) is drawn, and `to` becomes the last point.
void MoveRubberLine(CMouseTool& tool, CDrawContext* pDC, const CPen& pen, const Dbxy& from, const CPoint& to);
