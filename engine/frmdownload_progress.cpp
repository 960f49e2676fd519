// Progress displays, the rate and time left, and completion; shared by HTTP and FTP.

#include "engine/frmdownload.h"

#include "engine/ftpdownload.h"
#include "engine/httpdownload.h"
#include "engine/resumestate.h"
#include "engine/transferrate.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/storedsettings.h"
#include "shared/utilities.h"

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace {

constexpr double rateTickSeconds = 2.5;
constexpr double progressTickSeconds = 0.5;
// A person sees no finer steps, and each step repaints the window.
constexpr auto displayInterval = std::chrono::milliseconds(40);

// A stored switch, read again at every completion, that reads as the number 1; a missing value
// takes the loader's default.
bool storedIsOne(Setting setting)
{
    const SettingRow& row = settingRow(setting);
    const auto fallback = SettingDefaultText(row, row.loaderDefault).value_or(QString());
    const QString text = QString::fromStdString(storedSetting(row.name, fallback.toStdString())).trimmed();
    bool ok = false;
    return text.toDouble(&ok) == 1.0 && ok;
}

} // namespace

void frmDownload::Update(int Index)
{
    Q_UNUSED(Index);
    // Every change repaints: on a fast link the displays follow the bytes at most every
    // displayInterval, and a write held back is shown when the interval ends.
    const auto now = std::chrono::steady_clock::now();
    if (now < dl.nextDisplay) {
        if (!displayCatchUp_.isActive())
            displayCatchUp_.start(std::chrono::ceil<std::chrono::milliseconds>(dl.nextDisplay - now));
        return;
    }
    dl.nextDisplay = now + displayInterval;
    showProgress();
}

void frmDownload::showProgress()
{
    displayCatchUp_.stop();
    // Only values that changed are set.
    if (const auto percent = engine::percentOf(GetReceivedBytes(), dl.lngContentLength);
        percent && *percent != dl.shownPercent) {
        dl.shownPercent = *percent;
        ProgressBar1->setValue(*percent);
        const QString caption = strFile.mid(strFile.lastIndexOf(u'/') + 1)
            + QStringLiteral(" [%1%]").arg(*percent);
        setWindowTitle(caption);
        Tray1.setTrayToolTip(caption);
        if (Tray1.IsVisible())
            Tray1.Show(true);
        lblPer->setText(QStringLiteral("%1%").arg(*percent));
        setRowCell(engine::Column::Percent, QStringLiteral("%1%").arg(ProgressBar1->value()));
    }
    const int bars = FTPMODE ? 1 : std::max(1, int(dl.bytSegCount));
    for (int i = 0; i < bars; ++i) {
        const std::optional<int> bar = FTPMODE
            ? std::optional<int>(dl.shownPercent)
            : engine::percentOf(dl.lngSegPos[std::size_t(i)], dl.lngSegStart[std::size_t(i) + 1]);
        if (bar && *bar >= 0 && *bar != dl.shownBars[std::size_t(i)]) {
            dl.shownBars[std::size_t(i)] = *bar;
            PVProgressBar[std::size_t(i)]->setValue(*bar);
        }
    }
}

void frmDownload::tmrUpdate_Timer()
{
    const qint64 received = GetReceivedBytes();
    intRecievedBytes = received;
    if (received < dl.lngContentLength) {
        lblRecievedSize->setText(FormatSize(double(received)));
        dl.dblElapsed += progressTickSeconds;
        lblElapsedTime->setText(FormatTime(std::floor(dl.dblElapsed)));
        setRowCell(engine::Column::Received, lblRecievedSize->text());
        RefreshAll(this);
        return;
    }
    CompleteDownload();
}

void frmDownload::tmrUpdate2_Timer()
{
    const qint64 received = GetReceivedBytes();
    intRecievedBytes = received;
    if (received >= dl.lngContentLength)
        return;
    lblRecievedSize->setText(FormatSize(double(received)));
    const engine::RateSample sample = engine::rateSample(received, dl.lngLastSample, dl.lngContentLength, rateTickSeconds);
    lblTransferRate->setText(FormatSize(sample.bytesPerSecond) + QStringLiteral(" /Second"));
    // The main window's total shows what the windows show: a tick without bytes counts as 0.
    intTransferRate = sample.bytesPerSecond;
    // An FTP server that named no size leaves nothing to count down to.
    lblTimeRemaining->setText(dl.lngContentLength == engine::FtpDownload::unknownSize ? QStringLiteral("N/A")
                                                                                   : FormatTime(sample.secondsLeft));
    dl.lngLastSample = received;
}

void frmDownload::startProgress()
{
    // Bytes already in the file (a resume) came before this transfer and are no part of its rate.
    dl.lngLastSample = GetReceivedBytes();
    dl.planned = true;
    setPhase(DownloadPhase::Transferring);
    tmrUpdate.start();
    tmrUpdate2.start();
}

void frmDownload::CompleteDownload()
{
    if (phase_ != DownloadPhase::Transferring)
        return;
    setPhase(DownloadPhase::Completed);

    CloseConnections();
    http_->settleResumeState();
    engine::removeResumeState(strSaveTo);
    // Hidden to the tray or minimised, the window comes back to say it is done.
    restoreWindow();
    // Every percent display shows the end, also when the size became known only now (an FTP
    // server that named none).
    showProgress();
    closeFiles();

    intTransferRate = 0;
    stopCountdown();
    tmrUpdate2.stop();
    // Nothing is left to stall or resume.
    tmrReconnect.setEnabled(false);
    const qint64 received = GetReceivedBytes();
    intRecievedBytes = received;
    lblRecievedSize->setText(FormatSize(double(received)));
    lblTransferRate->setText(QStringLiteral("0 Bytes/Second"));
    lblTimeRemaining->setText(FormatTime(0));
    lblStatus->setText(SetCaptionfromINI(QStringLiteral("11046"), QStringLiteral("Transfer Completed...")));
    setRowCell(engine::Column::Received, lblRecievedSize->text());
    setRowCell(engine::Column::Status, SetCaptionfromINI(QStringLiteral("11052"), QStringLiteral("Download Success")));
    tmrUpdate.stop();

    if (lstItem) {
        lstItem->setIcon(4);
        engine::frontEnd().moveToCompleted(lstItem);
    }

    Downloads += 1;
    AllBytes += intRecievedBytes;
    storeSetting(settingRow(Setting::Downloads).name, std::to_string(Downloads));
    storeSetting(settingRow(Setting::AllBytes).name, std::to_string(AllBytes));

    const engine::RowHandle item = lstItem;
    if (storedIsOne(Setting::PromptDone)) {
        platform::ui::messageBox(SetCaptionfromINI(QStringLiteral("11031"), QStringLiteral("Download Successful.")),
            platform::ui::Buttons::Ok, platform::ui::Icon::Information, {}, 0, this);
        // The finished window is free while the message is open; a new download may have taken it.
        if (phase_ != DownloadPhase::Completed || lstItem != item)
            return;
    }
    if (storedIsOne(Setting::CloseDownloadWindowWhenDone)) {
        Unload();
        return;
    }
    RefreshAll(this);
}
