#pragma once
// The one application object of the widget tests (offscreen); made on first use, shared by every test and
// never destroyed: destroying it among the static objects at process end crashes inside Qt.
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

inline void EnsureQtApp()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char arg0[] = "core_ui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

// Runs the event loop until it has waited for events at least once (the frame's idle checks run then).
inline void RunEventLoopOnce()
{
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
}

// Base of widget-test fixtures: the application object exists before the fixture's members are made.
class CQtTest : public ::testing::Test {
protected:
    CQtTest() { EnsureQtApp(); }
};
