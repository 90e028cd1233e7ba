#pragma once
// Fixture of the main-frame tests: scripted message boxes, a settings file in a temporary program folder, and
// the user level put back afterwards.
#include "core/authoritymgr.h"
#include "core/tests/tempdir.h"
#include "core/ui/tests/qttestapp.h"
#include "platform/system/uiservices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

class MainFrameTest : public CQtTest {
protected:
    MainFrameTest()
    {
        m_SavedLevel = g_pAuthorityMgr->GetCurLevel();
        SetUiServices(&m_Ui);
    }
    ~MainFrameTest() override
    {
        SetUiServices(nullptr);
        g_pAuthorityMgr->SetCurLevel(m_SavedLevel);
    }
    std::string SettingsPath() const { return m_Dir.File("DorviLaser.reg"); }

    CTempDir m_Dir;
    CScriptedUiServices m_Ui;
    int m_SavedLevel = 0;
};

// Answers the question the frame asks before it closes (or before another file replaces the drawing) with
// `answer`; records the question and the texts of its buttons.
class CCloseAnswer {
public:
    explicit CCloseAnswer(QMessageBox::StandardButton answer) : m_Answer(answer)
    {
        m_Timer.setInterval(0);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_Questions.push_back(pBox->text().toStdString());
                m_Buttons = {pBox->button(QMessageBox::Save)->text(), pBox->button(QMessageBox::Discard)->text(),
                             pBox->button(QMessageBox::Cancel)->text()};
                pBox->button(m_Answer)->click();
            }
        });
        m_Timer.start();
    }

    QMessageBox::StandardButton m_Answer;
    QTimer m_Timer;
    std::vector<std::string> m_Questions;
    QStringList m_Buttons;
};
