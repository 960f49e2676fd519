/*
 * Builds the server interaction window: a non-wrapping text view, with buttons that copy all of
 * its text to the clipboard or close it. instance() keeps one window without a parent, made on
 * first use and deleted when it is closed, so a call after a close builds a fresh, empty one.
 */
#include "engine/frmserverdata.h"

#include "engine/secondformskin.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

frmServerData::frmServerData(QWidget* parent)
    : QDialog(parent)
    , txtServerData(new QPlainTextEdit(this))
    , cmdCopyClip(new QPushButton(QStringLiteral("&Copy to Clipboard"), this))
    , cmdExit(new QPushButton(QStringLiteral("E&xit"), this))
{
    setObjectName(QStringLiteral("frmServerData"));
    setWindowTitle(QStringLiteral("Server Interaction Info"));
    txtServerData->setObjectName(QStringLiteral("txtServerData"));
    // NoWrap keeps each line of the transcript on one line, as the server sent it.
    txtServerData->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdCopyClip->setObjectName(QStringLiteral("cmdCopyClip"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdCopyClip->setAutoDefault(false);
    cmdExit->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCopyClip);
    buttons->addWidget(cmdExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtServerData, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(cmdCopyClip, &QPushButton::clicked, this, &frmServerData::cmdCopyClip_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmServerData::cmdExit_Click);

    skinSecondForm(this);
}

frmServerData& frmServerData::instance()
{
    // The QPointer turns null once the window is deleted on close, so a freed window is never
    // handed out.
    static QPointer<frmServerData> window;
    if (!window) {
        window = new frmServerData;
        window->setAttribute(Qt::WA_DeleteOnClose);
        // A window still open at shutdown must go before the application object does.
        connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    // The reference holds only until the window is closed, because closing deletes it.
    return *window;
}

void frmServerData::cmdCopyClip_Click()
{
    // This copies the whole text, not just the selection.
    QApplication::clipboard()->setText(txtServerData->toPlainText());
}

void frmServerData::cmdExit_Click()
{
    // On a window made by instance(), closing also deletes it.
    close();
}
