// The download window's HTTP side: it shows what engine::HttpDownload reports and asks the user
// what it asks.

#include "engine/frmdownload.h"

#include "engine/failurebox.h"
#include "engine/httpdownload.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "shared/language.h"
#include "shared/modsettings.h"
#include "shared/utilities.h"

#include <QProgressBar>
#include <QPushButton>

class HttpWindowHost final : public engine::HttpDownloadHost {
public:
    explicit HttpWindowHost(frmDownload& window) : w(window) {}

    void probeConnecting() override
    {
        w.setPhase(frmDownload::DownloadPhase::Connecting);
        w.armCountdown();
    }
    void probeSent() override { w.setPhase(frmDownload::DownloadPhase::Probing); }
    void probeAnswered() override { w.stopCountdown(); }
    void probeStatusUnusable(const QString& statusLine) override
    {
        // As a connection that failed: retried while retries remain, then the download fails.
        if (!(Retry && w.dl.intRetryCount <= Retries)) {
            w.failDownload(statusLine);
            return;
        }
        w.dl.retryStatus = statusLine;
        w.lblStatus->setText(statusLine);
        w.setRowCell(engine::Column::Status, statusLine);
        w.tmrTimeOut.start();
        w.lblTimer->show();
    }
    void sizeKnown(qint64 size) override
    {
        w.lblFileSize->setText(FormatSize(double(size)));
        w.lblResume->setText(SetCaptionfromINI(QStringLiteral("04018"), QStringLiteral("** Resume Supported **")));
        w.setRowCell(engine::Column::SavePath, w.strSaveTo);
        w.setRowCell(engine::Column::Size, w.lblFileSize->text());
    }
    std::optional<bool> askSegmented(bool partialReply) override
    {
        const QString question = partialReply
            ? SetCaptionfromINI(QStringLiteral("13022"),
                  QStringLiteral("If you use segemnted downloading, you will not be able to resume after "
                                 "stopping(you still be able to resume after pausing),Use Segemnted?!"))
            : QStringLiteral("If you use segemnted downloading,you will not be able to resume after stopping "
                             "(you still be able to resume after pausing, and more segments will cause the "
                             "program solwer),Use Segemnted?!");
        // While the question is open the download waits: its phase keeps the countdown, the stall
        // check and a resume (which would probe and ask again) away.
        const frmDownload::DownloadPhase before = w.phase();
        const engine::RowHandle item = w.lstItem;
        w.setPhase(frmDownload::DownloadPhase::Asking);
        const bool yes = platform::ui::messageBox(question, platform::ui::Buttons::YesNo,
                             platform::ui::Icon::Question, {}, 0, &w)
            == platform::ui::Answer::Yes;
        // Stopped, failed or closed meanwhile, or the window has taken another download.
        if (w.phase() != frmDownload::DownloadPhase::Asking || w.lstItem != item)
            return std::nullopt;
        w.setPhase(before);
        return yes;
    }
    void planned(int segments) override
    {
        // Bars of an earlier plan (a fall-back to one connection) go.
        for (int i = segments; i < engine::maxSegments; ++i)
            w.PVProgressBar[i]->hide();
        w.dl.shownBars.fill(-1);
        w.ArrangeSegmentBars(segments);
        w.startProgress();
        // A stall is judged from the start of the transfer, not from the probe's reply.
        w.armStallTimer(TimeResume);
    }
    void transferResumed() override { w.startProgress(); }
    void segmentConnected() override
    {
        w.setRowCell(engine::Column::Status, SetCaptionfromINI(QStringLiteral("11051"), QStringLiteral("Downloading...")));
    }
    void written(int segment) override { w.Update(segment); }
    void transferComplete() override { w.CompleteDownload(); }
    void showStatus(const QString& text) override
    {
        w.lblStatus->setText(text);
        w.setRowCell(engine::Column::Status, text);
    }
    void failed(const QString& status) override { w.failDownload(status); }
    void redirected(const QString& url) override { w.showURL(url); }
    void restart() override { w.StartDownload(); }
    void connectionFailed(int number, const QString& description) override
    {
        engine::showErrorOccurred(w.dl, &w, engine::socketErrorDetail(number, description));
    }

private:
    frmDownload& w;
};

void frmDownload::wireHttp()
{
    httpHost_ = std::make_unique<HttpWindowHost>(*this);
    http_ = std::make_unique<engine::HttpDownload>(*this, dl, *httpHost_);
}
