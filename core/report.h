#pragma once
// The settings report header: "[模块] [<class>]" and 48 dashes. The lines below it come from the module's
// parameter declarations (paramdecl.h, WriteDeclaredReport).
#include <ostream>
#include <string>

void WriteReportHeader(std::ostream& os, const std::string& className);
