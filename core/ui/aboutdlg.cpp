/*
 * Builds the about dialog: the program icon beside the version text, over a single OK button that
 * accepts the dialog.
 */
#include "core/ui/aboutdlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle("关于 DorviLaser");
    auto* pIcon = new QLabel;
    QIcon icon = QApplication::windowIcon();
    // Without an application window icon, the style's standard computer icon is used, so the label
    // never shows an empty pixmap.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    pIcon->setPixmap(icon.pixmap(32, 32));
    auto* pVersion = new QLabel("DorviLaser V4.2");
    // The object name lets code find the version label by name.
    pVersion->setObjectName("versionLabel");
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* pRow = new QHBoxLayout;
    pRow->addWidget(pIcon);
    // Stretch 1 gives the version text all spare width and keeps the icon at its own size.
    pRow->addWidget(pVersion, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pRow);
    pLayout->addWidget(pButtons);
}
