#pragma once
// Bookkeeping of the log pane's list: a line counter that decides when the list is emptied. The list is
// emptied in one step once the counter has passed the limit, so it holds at most limit + 1 lines.
// Clearing the list by hand does not reset the counter, so the next automatic emptying then comes earlier.
// Not thread-safe: the pane calls it on the GUI thread only.

class CLogListModel {
public:
    // Counts one line about to be added under `maxLines`; true when the list must be emptied first.
    bool AddLine(int maxLines);
    int GetLineCounter() const { return m_LineCounter; }

private:
    int m_LineCounter = 0;
};
