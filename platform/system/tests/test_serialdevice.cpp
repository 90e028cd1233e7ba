/*
 * Tests the text form of serial line settings, their mapping to termios bits, and CSerialDevice on
 * a pseudo-terminal from CPtyPair, which the test plays on the master side. The text is baud,
 * parity letter, data bits and stop bits, separated by commas.
 */
#include "platform/system/serialdevice.h"
#include "platform/system/tests/ptypair.h"

#include <gtest/gtest.h>

namespace {

TEST(LineSettingsText, ValidTextsGiveTheirSettings)
{
    struct Case {
        const char* text;
        int baud, dataBits, parity, stopBits;
    } cases[] = {
        {"115200,e,7,2", 115200, 7, EVENPARITY, TWOSTOPBITS},
        {"9600,n,8,1", 9600, 8, NOPARITY, ONESTOPBIT},
        {" 19200 , O , 8 , 1 ", 19200, 8, ODDPARITY, ONESTOPBIT},
        {"4800,m,7,1", 4800, 7, MARKPARITY, ONESTOPBIT},
        {"1200,s,5,1.5", 1200, 5, SPACEPARITY, ONE5STOPBITS},
    };
    for (const Case& c : cases) {
        CLineSettings s;
        ASSERT_TRUE(ParseLineSettings(c.text, s)) << c.text;
        EXPECT_EQ(s.m_Baud, c.baud) << c.text;
        EXPECT_EQ(s.m_DataBits, c.dataBits) << c.text;
        EXPECT_EQ(s.m_Parity, c.parity) << c.text;
        EXPECT_EQ(s.m_StopBits, c.stopBits) << c.text;
    }
}

TEST(LineSettingsText, SettingsReadBackAsTheirText)
{
    // Texts come back in lower case without spaces, so these exact strings round-trip.
    for (const char* text : {"115200,e,7,2", "9600,n,8,1", "19200,o,8,1", "4800,m,7,1", "1200,s,5,1.5"}) {
        CLineSettings s;
        ASSERT_TRUE(ParseLineSettings(text, s)) << text;
        EXPECT_EQ(LineSettingsText(s), text);
    }
}

TEST(LineSettingsText, MalformedTextsAreRefusedAndLeaveTheSettings)
{
    for (const char* text : {"", "115200", "115200,e,7", "115200,e,7,2,x,y", "abc,e,7,2", "-9600,n,8,1",
                             "9600,q,8,1", "9600,n,9,1", "9600,n,4,1", "9600,n,8,3", "9600,ne,8,1", "9600,n,8,"}) {
        CLineSettings s;
        // Set to 1 beforehand: still 1 after the refusal shows that the refused parse wrote
        // nothing to the record.
        s.m_Baud = 1;
        EXPECT_FALSE(ParseLineSettings(text, s)) << "'" << text << "'";
        EXPECT_EQ(s.m_Baud, 1) << text;
    }
}

TEST(SerialDevice, OpenIsExclusiveUntilClosed)
{
    CPtyPair pty;
    CSerialDevice first, second;
    ASSERT_TRUE(first.Open(pty.SlavePath()));
    // A second open of the same device is refused while the first holds it.
    EXPECT_FALSE(second.Open(pty.SlavePath()));
    first.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath()));
}

TEST(SerialDevice, MissingDevicesAndPlainFilesDoNotOpen)
{
    CSerialDevice dev;
    EXPECT_FALSE(dev.Open("/dev/does-not-exist"));
    EXPECT_FALSE(dev.Open(""));
    // A file that exists but is no terminal is refused as well.
    EXPECT_FALSE(dev.Open("/proc/self/status"));
    EXPECT_FALSE(dev.IsOpen());
}

TEST(LineSettingsTermios, SettingsMapToTheTermiosBitsAndBack)
{
    struct Case {
        const char* text;
        speed_t speed;
        tcflag_t size, parity, stop;
    } cases[] = {
        {"115200,e,7,2", B115200, CS7, PARENB, CSTOPB},
        {"9600,n,8,1", B9600, CS8, 0, 0},
        {"19200,o,8,1", B19200, CS8, PARENB | PARODD, 0},
        {"4800,m,6,1", B4800, CS6, PARENB | PARODD | CMSPAR, 0},
        {"2400,s,5,1.5", B2400, CS5, PARENB | CMSPAR, CSTOPB},
    };
    // Mark parity is PARENB|PARODD|CMSPAR and space is PARENB|CMSPAR, and INPCK follows whether
    // parity is on; CSTOPB reads back as 1.5 with 5 data bits and as 2 with 7.
    for (const Case& c : cases) {
        CLineSettings s;
        ASSERT_TRUE(ParseLineSettings(c.text, s)) << c.text;
        termios tio{};
        // Every framing bit starts set, so the checks see that applying clears the bits not asked
        // for; CREAD is outside the framing and must survive.
        tio.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CREAD;
        ASSERT_TRUE(ApplyLineSettings(s, tio)) << c.text;
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.text;
        EXPECT_EQ(cfgetispeed(&tio), c.speed) << c.text;
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size) << c.text;
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parity) << c.text;
        EXPECT_EQ(tio.c_cflag & CSTOPB, c.stop) << c.text;
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parity != 0) << c.text;
        EXPECT_TRUE(tio.c_cflag & CREAD) << "other bits stay";
        CLineSettings back;
        ReadLineSettings(tio, back);
        EXPECT_EQ(back.m_Baud, s.m_Baud) << c.text;
        EXPECT_EQ(back.m_DataBits, s.m_DataBits) << c.text;
        EXPECT_EQ(back.m_Parity, s.m_Parity) << c.text;
        EXPECT_EQ(back.m_StopBits, s.m_StopBits) << c.text;
    }
}

TEST(LineSettingsTermios, UnsupportedValuesLeaveTheRecord)
{
    CLineSettings odd;
    odd.m_Baud = 12345;
    CLineSettings halfStop;
    halfStop.m_StopBits = ONE5STOPBITS;
    CLineSettings badParity;
    badParity.m_Parity = 7;
    // A baud with no termios speed, 1.5 stop bits with the record's other fields at their
    // defaults, and parity 7 are each refused before any bit changes: c_cflag keeps CS7.
    for (const CLineSettings& s : {odd, halfStop, badParity}) {
        termios tio{};
        tio.c_cflag = CS7;
        EXPECT_FALSE(ApplyLineSettings(s, tio));
        EXPECT_EQ(tio.c_cflag, static_cast<tcflag_t>(CS7));
    }
}

TEST(SerialDevice, TheSpeedReachesTheTerminal)
{
    CPtyPair pty;
    CSerialDevice dev;
    ASSERT_TRUE(dev.Open(pty.SlavePath()));
    ASSERT_TRUE(dev.SetRaw());
    CLineSettings s;
    s.m_Baud = 115200;
    ASSERT_TRUE(dev.SetLineSettings(s));
    termios tio = pty.SlaveTermios();
    EXPECT_EQ(cfgetospeed(&tio), B115200);
    // SetRaw leaves canonical mode and echo off.
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
    CLineSettings back;
    ASSERT_TRUE(dev.GetLineSettings(back));
    EXPECT_EQ(back.m_Baud, 115200);
    s.m_Baud = 12345;
    // 12345 has no termios speed, so the device refuses it too.
    EXPECT_FALSE(dev.SetLineSettings(s));
}

TEST(SerialDevice, ATerminalRunsAtTheAskedSpeedButKeepsItsOwnFraming)
{
    CPtyPair pty;
    CSerialDevice dev;
    ASSERT_TRUE(dev.Open(pty.SlavePath()));
    ASSERT_TRUE(dev.SetRaw());
    CLineSettings sevenEvenTwo;
    ASSERT_TRUE(ParseLineSettings("115200,e,7,2", sevenEvenTwo));
    // Reported as done or as refused, depending on what the terminal was set to before.
    dev.SetLineSettings(sevenEvenTwo);
    CLineSettings kept;
    // `kept` is what the terminal holds after the request: the speed and stop bits asked, with no
    // parity and 8 data bits.
    ASSERT_TRUE(dev.KeepsOwnFraming(sevenEvenTwo, kept));
    EXPECT_EQ(LineSettingsText(kept), "115200,n,8,2");
    // False for a request the terminal already matches and for one at another speed.
    for (const char* text : {"115200,n,8,2", "9600,e,7,2"}) {
        CLineSettings other;
        ASSERT_TRUE(ParseLineSettings(text, other));
        EXPECT_FALSE(dev.KeepsOwnFraming(other, kept)) << text;
    }
    CLineSettings unsupported = sevenEvenTwo;
    unsupported.m_Parity = 7;
    EXPECT_FALSE(dev.KeepsOwnFraming(unsupported, kept)) << "settings the driver cannot take are not a framing";
}

TEST(SerialDevice, ReadTakesOnlyWhatIsQueuedAndWriteHandsEverythingOver)
{
    CPtyPair pty;
    CSerialDevice dev;
    ASSERT_TRUE(dev.Open(pty.SlavePath()));
    ASSERT_TRUE(dev.SetRaw());
    char buf[16];
    // ReadQueued does not wait: with nothing queued it returns 0.
    EXPECT_EQ(dev.ReadQueued(buf, sizeof buf), 0);
    pty.WriteMaster("abcdef");
    // Polls for up to about a second until all six bytes have crossed from master to slave.
    for (int i = 0; i < 1000 && dev.GetInQueueCount() < 6; ++i)
        usleep(1000);
    EXPECT_EQ(dev.ReadQueued(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    // The two bytes not read stay queued.
    EXPECT_EQ(dev.GetInQueueCount(), 2);
    EXPECT_EQ(dev.Write("xyz", 3, 1000), 3);
    EXPECT_EQ(pty.ReadMaster(1000, 3), "xyz");
}

TEST(SerialDevice, PseudoTerminalsKeepNoLineCounters)
{
    CPtyPair pty;
    CSerialDevice dev;
    ASSERT_TRUE(dev.Open(pty.SlavePath()));
    CSerialCounters counters;
    EXPECT_FALSE(dev.ReadCounters(counters));
}

}  // namespace
