#pragma once
// The about box "关于 DorviLaser": the program icon and the version line.
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* pParent = nullptr);
};
