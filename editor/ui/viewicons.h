#pragma once
// The button images of the view's drawing commands: small vector drawings made by the program, so that every
// command has a picture of what it does (no icon theme needed).
#include <QIcon>

// The image of a toolbar command (a null icon for a command that has none). Drawn on a 16 by 16 grid, sharp at
// 17 x 16 and at twice that size.
QIcon MakeViewCommandIcon(int id);
