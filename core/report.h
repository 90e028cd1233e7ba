#pragma once
// Settings report lines: "[模块] [<class>]" and 48 dashes, then "[<caption>][<member>] = <value>".
#include <ostream>
#include <string>

void WriteReportHeader(std::ostream& os, const std::string& className);

template <class T>
void WriteReportLine(std::ostream& os, const std::string& caption, const std::string& member, const T& value)
{
    os << "[" << caption << "][" << member << "] = " << value << "\r\n";
}
