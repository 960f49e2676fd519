/*
 * Passes URLs from the click monitor to the add-URL intake. instance() makes the single window,
 * and Load() publishes it on the bus. Each text the monitor writes into txtChager fires
 * txtChager_Change, which hands the URL to frmURL's intake and then empties the box.
 */
#include "manager/frmzqlocater.h"

#include "engine/secondformskin.h"
#include "manager/frmurl.h"
#include "shared/clickmonitorcontract.h"
#include "shared/language.h"

#include <QApplication>
#include <QLineEdit>

frmZqLocater::frmZqLocater(QWidget* parent) : QWidget(parent), txtChager(new QLineEdit(this))
{
    setWindowTitle(QString::fromLatin1(ReceiverWindowTitle));
    // As long as the longest text the click monitor sends, so no URL is cut.
    txtChager->setMaxLength(int(platform::winbus::MaxTextSize));
    connect(txtChager, &QLineEdit::textChanged, this, &frmZqLocater::txtChager_Change);
}

QPointer<frmZqLocater>& frmZqLocater::window()
{
    static QPointer<frmZqLocater> window;
    return window;
}

frmZqLocater& frmZqLocater::instance()
{
    if (!window()) {
        window() = new frmZqLocater;
        connect(qApp, &QCoreApplication::aboutToQuit, window(), &QObject::deleteLater);
    }
    return *window();
}

bool frmZqLocater::isLoaded()
{
    return window() && window()->loaded_;
}

void frmZqLocater::Load()
{
    // A second call returns here, so the window is not skinned or published again.
    if (loaded_)
        return;
    loaded_ = true;
    skinSecondForm(this);
    if (!bus_.publish(*this))
        WriteErrorLog(QStringLiteral("Error Description: The receiver window could not be made reachable for the "
                                     "click monitor (runtime folder not private to this user), Method: Load"));
}

void frmZqLocater::Unload()
{
    bus_.unpublish(*this);
    hide();
    loaded_ = false;
}

void frmZqLocater::txtChager_Change()
{
    const QString text = txtChager->text();
    // Emptying the box at the end fires textChanged again with an empty text, and that second call
    // stops here.
    if (text.isEmpty())
        return;
    // Text that begins with MENU starts no download and is only cleared. SiteGrabMode is set to
    // false before the hand-over, so the type filter applies to URLs from the monitor.
    if (!text.startsWith(QLatin1StringView("MENU"))) {
        SiteGrabMode = false;
        frmURL::instance().DownLoadURL(text);
    }
    txtChager->setText(QString());
}
