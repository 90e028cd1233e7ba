/*
 * Sets the drawing window's title: a fixed untitled text, or the opened file's name.
 */
#include "core/ui/dorvilaserdoc.h"

#include "core/filemgr.h"

bool CDorviLaserDoc::OnNewDocument()
{
    m_Title = "无标题";
    return true;
}

bool CDorviLaserDoc::OnOpenDocument(const std::string& path)
{
    m_Title = CFileMgr().GetFileName(path, false);
    return true;
}
