#pragma once
// The cursors of the mouse tools (resources 221 to 227 of the drawing view).
#include <QCursor>

// 221 arrow, 222 blue cross-hair, 224 four-way arrows, 225 pick box, 226 pointing hand, 227 I-beam; any
// other id gives the arrow.
QCursor GetViewCursor(int cursorId);
