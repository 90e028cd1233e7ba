#pragma once
// Processing order: puts the selected objects of the current drawing list into a serpentine order (lines of
// equal centre X or Y, the lines in order, consecutive lines walked in opposite directions) at the front of
// the list; the unselected objects follow in their previous order. Made on the stack.
//   mode 1: columns by decreasing X; 2: columns by increasing X; 3 (and any other): rows by increasing Y;
//   4: rows by decreasing Y. The first line runs by decreasing Y (columns) or decreasing X (rows).
class CObjSortMgr {
public:
    void Sort(int mode);
    int GetSortMode() const { return m_SortMode; }

private:
    int m_SortMode = 2;
};
