#pragma once
// Work-record module (device module, id 45): one text line per cut product, appended to the day's record file
// <m_RecordFilePath>/<YYYY_MM_DD>.rcd (GBK, CR LF) with the user, the product type, the start and end stamps
// and the work time. The setters may be called from any thread (the cutting thread, the file commands).
#include "core/module.h"

#include <mutex>
#include <string>

class CWorkRecordMgr : public CModule {
public:
    CPropertyGridProperty* CreatePropertyGroup() override;
    int GetModuleId() override { return 45; }

    // Time of day HH:MM:SS.
    void SetStartTime(const std::string& time);
    // Date YYYY/MM/DD of the start; empty (the default) stamps the start with the date the line is written.
    void SetStartDate(const std::string& date);
    void SetEndTime(const std::string& time);
    void SetWorkTime(const std::string& time);
    void SetProductType(const std::string& type);
    std::string GetProductType() const;
    // The record line without its line end, stamped with today's date (the start with its own date when set);
    // a control character in a field is a blank.
    std::string GetRecordText() const;
    // The folder of the record files: m_RecordFilePath with "\" as "/", without a trailing separator, below
    // the program folder unless it begins with "/"; empty when the setting is empty.
    std::string GetRecordDir() const;
    // Appends the line to the day's file (written whole through a temporary file). False, logged, when the
    // folder does not exist ("Error---->日志目录不存在" with the setting) or the file cannot be written ("[Error]");
    // the operator is then shown "加工记录写入失败: <the day's file>\n本片未记录: <the line>" (the setting in
    // place of the file when it names no folder).
    bool WriteRecordToFile();

    std::string m_RecordFilePath;

private:
    mutable std::mutex m_Mutex;
    std::string m_StartTime;
    std::string m_StartDate;
    std::string m_EndTime;
    std::string m_WorkTime;
    std::string m_ProductType;
};

extern CWorkRecordMgr* g_pWorkRecordMgr;
