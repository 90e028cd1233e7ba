/*
 * Builds one tab-separated work record line from the stamps and product type set beforehand and
 * appends it to a per-day file in the configured folder, converted to GBK. The setters and
 * GetRecordText share m_Mutex, so one thread can set fields while another builds a line.
 * WriteRecordToFile calls GetRecordText and GetRecordDir, reads the day's file whole, appends the
 * line and rewrites the file atomically. Each failure is logged and also shown to the operator
 * with the line that was not written.
 */
#include "production/workrecordmgr.h"

#include "core/authoritymgr.h"
#include "core/filemgr.h"
#include "core/logmgr.h"
#include "core/propertie.h"
#include "core/propertygrid.h"
#include "core/tipmsg.h"
#include "marking/worktime.h"
#include "platform/system/fileio.h"
#include "platform/system/gbkcodec.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Created during static initialisation; other code reaches the manager through this pointer.
CWorkRecordMgr* g_pWorkRecordMgr = new CWorkRecordMgr;

namespace {

// The piece was cut and counts, but its record is not written: the operator learns which file lacks which line.
void ShowUnwrittenLine(const std::string& file, const std::string& line)
{
    CTipMsg().ShowMsg("加工记录写入失败: " + file + "\n本片未记录: " + line, true);
}

// A field as the record holds it: a control character (a tab, a line end) would split the line, so each is a blank.
std::string RecordField(std::string text)
{
    // Bytes below 0x20 and 0x7F are replaced, while bytes of 0x80 and above are kept, so "A\tB"
    // becomes "A B" and multi-byte UTF-8 text passes unchanged.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return text;
}

}  // namespace

CPropertyGridProperty* CWorkRecordMgr::CreatePropertyGroup()
{
    auto* pGroup = new CPropertyGridProperty("加工记录");
    AddParam(pGroup, g_DevicePropertieMap, this, "WorkRecordMgr", "m_RecordFilePath", m_RecordFilePath, "存储路径",
             "记录文件的保存路径", 3);
    return pGroup;
}

void CWorkRecordMgr::SetStartTime(const std::string& time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_StartTime = time;
}

void CWorkRecordMgr::SetStartDate(const std::string& date)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_StartDate = date;
}

void CWorkRecordMgr::SetEndTime(const std::string& time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_EndTime = time;
}

void CWorkRecordMgr::SetWorkTime(const std::string& time)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_WorkTime = time;
}

void CWorkRecordMgr::SetProductType(const std::string& type)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ProductType = type;
}

std::string CWorkRecordMgr::GetProductType() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ProductType;
}

std::string CWorkRecordMgr::GetRecordText() const
{
    // The date and the user are fetched before the lock is taken, so m_Mutex is held only while
    // the fields are copied into the line.
    const std::string date = CWorkTime::GetDateText("/");
    const std::string user = g_pAuthorityMgr->GetCurUserName();
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The end stamp always takes today's date; the start takes the date set with SetStartDate, or
    // today's when none was set.
    const std::string startDate = m_StartDate.empty() ? date : m_StartDate;
    return "[用户]\t" + RecordField(user) + "\t[产品型号]\t" + RecordField(m_ProductType) + "\t[开始时间]\t" +
           RecordField(startDate + " " + m_StartTime) + "\t[结束时间]\t" + RecordField(date + " " + m_EndTime) +
           "\t[加工时间]\t" + RecordField(m_WorkTime);
}

std::string CWorkRecordMgr::GetRecordDir() const
{
    std::string dir = m_RecordFilePath;
    std::replace(dir.begin(), dir.end(), '\\', '/');
    // Whether the path is absolute is judged on the raw setting, so "\data" becomes "/data" after
    // the replace but is still relative: its leading "/" is stripped and the result is <program
    // dir>/data.
    const bool bAbsolute = !m_RecordFilePath.empty() && m_RecordFilePath[0] == '/';
    // At least one character is kept, so "/" stays "/" while "rec/logs//" becomes "rec/logs".
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    size_t start = 0;
    while (!bAbsolute && start < dir.size() && dir[start] == '/')
        ++start;
    dir.erase(0, start);
    if (dir.empty() || bAbsolute)
        return dir;
    return GetProgramDir() + "/" + dir;
}

bool CWorkRecordMgr::WriteRecordToFile()
{
    const std::string line = GetRecordText();
    const std::string dir = GetRecordDir();
    // There is one file per day, named from today's date with "_" separators and the .rcd
    // extension.
    const std::string dayFile = CWorkTime::GetDateText("_") + ".rcd";
    CFileMgr fileMgr;
    if (!fileMgr.IsDirExist(dir)) {
        // The log entry and the message quote the raw setting, because the resolved folder may be
        // empty.
        const std::string setting = "存储路径 m_RecordFilePath = \"" + m_RecordFilePath + "\"";
        GetLog().Log("Error---->日志目录不存在: " + setting + (dir.empty() ? "" : " (" + dir + ")"), 0);
        ShowUnwrittenLine(dir.empty() ? setting : fileMgr.GetPathInFolder(dir, dayFile), line);
        return false;
    }
    const std::string path = fileMgr.GetPathInFolder(dir, dayFile);
    std::vector<uint8_t> bytes;
    // A missing file leaves bytes empty, so the day's first record creates the file. An existing
    // file that cannot be read stops the write, so the file is not replaced by the new line alone.
    if (fileMgr.IsFileExist(path) && !fileMgr.ReadFileBytes(path, bytes)) {
        GetLog().Log("WriteRecordToFile ---->" + path + " 读取失败", 1);
        ShowUnwrittenLine(path, line);
        return false;
    }
    // The line and its CR LF are converted to GBK and appended to the old bytes, and the whole
    // file is then rewritten through WriteFileAtomic.
    const std::string gbk = Utf8ToGbk(line + "\r\n");
    bytes.insert(bytes.end(), gbk.begin(), gbk.end());
    if (!fileMgr.WriteFileAtomic(path, bytes)) {
        GetLog().Log("WriteRecordToFile ---->" + path + " 写入失败", 1);
        ShowUnwrittenLine(path, line);
        return false;
    }
    GetLog().Log("func:WriteRecordToFile--->OK", 0);
    return true;
}
