/*
 * Writes a module's report header line, ending it with CR LF.
 */
#include "core/report.h"

void WriteReportHeader(std::ostream& os, const std::string& className)
{
    os << "[模块] [" << className << "]" << std::string(48, '-') << "\r\n";
}
