#pragma once
// Whether the view's paint leaves the drawing objects out: while the mark areas show the marking data they
// collected, they draw that instead. The marking layer installs the query; without one the objects are drawn.
using ObjDrawSuppressQuery = bool (*)();

// Returns the query installed before; nullptr removes it.
ObjDrawSuppressQuery SetObjDrawSuppressQuery(ObjDrawSuppressQuery query);
bool IsObjDrawSuppressed();
