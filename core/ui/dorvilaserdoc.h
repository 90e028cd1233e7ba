#pragma once
// The document of the drawing window. It holds no data: the drawing and every module's data live in the
// modules, and mark files are opened and saved by the frame's mark-file commands, never through it.
#include <string>

class CDorviLaserDoc {
public:
    // An untitled document.
    bool OnNewDocument();
    // Takes the file's name as the title and reads nothing from the file.
    bool OnOpenDocument(const std::string& path);

    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(const std::string& title) { m_Title = title; }

private:
    std::string m_Title;
};
