// liblumivex: the public interface of the vision library.
//
// Conventions of every export:
// - Coordinates: column x grows to the right, row y downwards; angles in radians, counter-clockwise on the screen.
// - Plain functions are extern "C" with undecorated names; inputs by value or pointer, outputs through
//   caller-supplied pointers; an int result of 1 means done, 0 means the input was refused.
// - Objects returned through CImg** / CExtRegion** are new and belong to the caller (delete them); byte buffers
//   returned by CExtRegion members are arrays (delete[] them).
// - No operator keeps state between calls, starts a thread or takes a lock.
// - Users of this header compile with -fno-operator-names (CExtRegion has a member named `and`); the CMake target
//   passes the option on.
#pragma once

#include "lvxdefs.h"
#include "img.h"
#include "geometry.h"
#include "extregion.h"
#include "imageops.h"
#include "regionops.h"
#include "distortion.h"
#include "measure.h"
#include "fitting.h"
#include "calibmark.h"
#include "extshapemode.h"
#include "extxld.h"
#include "extnccmode.h"
