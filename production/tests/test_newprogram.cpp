// A program opened for the first time on the line: it has no cutting files in CutPar yet.
#include "production/tests/linefixture.h"

#include <filesystem>

namespace {

using NewProgram = LineFixture;

TEST_F(NewProgram, OpensWithoutCuttingFilesAndWithoutAnErrorLine)
{
    std::filesystem::create_directories(m_Dir.File("CutPar"));
    m_Work.m_ProgramName = "first";
    Program().LoadCutPar();
    for (const std::string& line : m_Log.Lines())
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    EXPECT_FALSE(m_Work.HasCall("clear offset")) << "a named program keeps the flows' offset point";
}

}  // namespace
