/*
 * The constructor body runs after m_Dir and m_Pty exist, so port 7 is mapped before any test code
 * runs.
 */
#pragma once
// Program folder, log capture and a pseudo-terminal reached as "COM 7" through ComPorts.txt.
#include "core/tests/logcapture.h"
#include "core/tests/tempdir.h"
#include "platform/system/tests/ptypair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SerialFixture : public ::testing::Test {
protected:
    static constexpr int kPort = 7;

    SerialFixture() { MapPort(kPort, m_Pty); }
    void MapPort(int port, const CPtyPair& pty)
    {
        // The table grows with each mapping and the whole file is rewritten each time, e.g. with a
        // line "COM7=<slave path>".
        m_Table += "COM" + std::to_string(port) + "=" + pty.SlavePath() + "\n";
        m_Dir.WriteBytes("ComPorts.txt", std::vector<uint8_t>(m_Table.begin(), m_Table.end()));
    }

    CTempDir m_Dir;
    CLogCapture m_Log;
    CPtyPair m_Pty;
    std::string m_Table;
};
