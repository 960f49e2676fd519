// Every event in every phase of a download window: where the download goes, and what its buttons
// show there. The window carries an HTTP download from a scripted server that sends half a file
// and then waits; while it asks "Use segmented?", the event comes before the answer.

#include "engine/frmdownload.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/modsettings.h"
#include "tests/engine/httpdownloadharness.h"
#include "tests/support/fakehttpserver.h"
#include "tests/support/heldprompts.h"
#include "tests/support/testenvironment.h"

#include <QPushButton>

#include <memory>

using engine::DownloadPhase;

namespace {

// The file length the server announces in every Content-Range header. The transfer reply carries
// only size / 2 = 500 bytes, which is the count reach waits for before it calls the phase
// Transferring.
constexpr qint64 size = 1000;
// Milliseconds each QTRY wait keeps polling before the row fails.
constexpr int waitLimit = 20000;
// The eleven phases, in the same order as the rows of the table below. phaseNamed searches only
// this list, so a phase left out here makes any row that names it abort.
const DownloadPhase allPhases[] = {DownloadPhase::Closed, DownloadPhase::Idle, DownloadPhase::Reserved,
    DownloadPhase::Connecting, DownloadPhase::Probing, DownloadPhase::Asking, DownloadPhase::Transferring,
    DownloadPhase::Paused, DownloadPhase::Stopped, DownloadPhase::Completed, DownloadPhase::Failed};

// Linear search comparing the table text with engine::phaseName of each phase. qFatal stops the
// whole run on an unknown name, so a misspelt table entry can never match the wrong phase.
DownloadPhase phaseNamed(const QString& name)
{
    for (DownloadPhase phase : allPhases)
        if (name == QLatin1String(engine::phaseName(phase)))
            return phase;
    qFatal("no phase %s", qPrintable(name));
}

// The probe is answered; the segment gets half the file and then nothing more.
FakeReply halfThenSilence(const FakeRequest& request)
{
    // Both replies claim bytes 0-999 of 1000. Request 0 is the probe: it gets a one-byte body and
    // then silence. Every later request is told 1000 bytes are coming but gets 500 'h' bytes and
    // then nothing, so the transfer holds at half and never completes by itself.
    const QByteArray range = "Content-Range: bytes 0-" + QByteArray::number(size - 1) + '/' + QByteArray::number(size);
    if (request.number == 0)
        return FakeReply().then(fakeResponse("206 Partial Content", {range, "Content-Length: 1"}, "x")).staySilent();
    return FakeReply()
        .then(fakeResponse("206 Partial Content", {range, "Content-Length: " + QByteArray::number(size)},
            QByteArray(size / 2, 'h')))
        .staySilent();
}

} // namespace

class tst_DownloadPhases : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyEventInEveryPhase_data();
    void everyEventInEveryPhase();

private:
    // Brings the window to phase the way a download gets there.
    void reach(DownloadPhase phase);
    // Runs event on the window and checks the phase it goes to and the buttons shown there.
    void applyAndCheck(const QString& event, const QString& to);

    // Rebuilt in init and dropped in cleanup for each data row, so no row sees a window, server or
    // prompt script left over from another. The window belongs to h_.
    std::unique_ptr<HttpDownloadHarness> h_;
    std::unique_ptr<FakeHttpServer> server_;
    std::unique_ptr<platform::ui::ScriptedPrompts> prompts_;
};

void tst_DownloadPhases::init()
{
    h_ = std::make_unique<HttpDownloadHarness>();
    server_ = std::make_unique<FakeHttpServer>(halfThenSilence);
    prompts_ = std::make_unique<platform::ui::ScriptedPrompts>();
    // Global retry settings, set the same way before every row so that the time-out and stall
    // events meet the same retry setup each time.
    Retry = true;
    Retries = 5;
}

void tst_DownloadPhases::cleanup()
{
    // The harness and its window go first, before the server they were talking to and the prompt
    // script.
    h_.reset();
    server_.reset();
    prompts_.reset();
}

void tst_DownloadPhases::reach(DownloadPhase phase)
{
    frmDownload& window = *h_->window;
    // These five phases are reached without data flowing. Closed is a fresh window, Idle follows
    // Load, Reserved follows prepare, and Connecting is taken straight after start, with no wait.
    switch (phase) {
    case DownloadPhase::Closed:
        return;
    case DownloadPhase::Idle:
        window.Load();
        return;
    case DownloadPhase::Reserved:
        h_->prepare(server_->url("f.bin"), h_->path("f.bin"));
        return;
    case DownloadPhase::Connecting:
        h_->start(server_->url("f.bin"), h_->path("f.bin"));
        return;
    case DownloadPhase::Probing:
        // The first probe is answered only by silence.
        server_ = std::make_unique<FakeHttpServer>([](const FakeRequest&) { return FakeReply().staySilent(); });
        h_->start(server_->url("f.bin"), h_->path("f.bin"));
        QTRY_COMPARE_WITH_TIMEOUT(window.phase(), DownloadPhase::Probing, waitLimit);
        return;
    default:
        break;
    }
    // The remaining phases all start from a running transfer. The wait ends once the 500 bytes
    // halfThenSilence sends have arrived; after that the server is silent, so Transferring is
    // stable when it is checked.
    h_->start(server_->url("f.bin"), h_->path("f.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(window.GetReceivedBytes(), size / 2, waitLimit);
    QCOMPARE(window.phase(), DownloadPhase::Transferring);
    // Transferring itself falls to default and stays. Asking never arrives here, because
    // everyEventInEveryPhase handles it before calling reach.
    switch (phase) {
    case DownloadPhase::Paused:
        window.Pause();
        break;
    case DownloadPhase::Stopped:
        window.StopMe();
        break;
    case DownloadPhase::Completed:
        window.CompleteDownload();
        break;
    case DownloadPhase::Failed:
        window.failDownload(QStringLiteral("Made to fail"));
        break;
    default:
        break;
    }
}

void tst_DownloadPhases::everyEventInEveryPhase_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("to");

    // The order here is the column order of the table: events[e] leads to row[e + 1].
    const QStringList events{"pause", "resume", "stop", "time-out", "stall", "close", "completion", "failure"};
    // Rows: the phase before; columns: the phase after each event, in the order above.
    const QList<QStringList> table{
        {"closed", "closed", "closed", "closed", "closed", "closed", "closed", "closed", "closed"},
        {"idle", "idle", "idle", "closed", "idle", "idle", "closed", "idle", "idle"},
        {"reserved", "reserved", "reserved", "closed", "reserved", "reserved", "closed", "reserved", "failed"},
        {"connecting", "paused", "connecting", "stopped", "connecting", "paused", "closed", "connecting", "failed"},
        {"probing", "paused", "probing", "stopped", "connecting", "paused", "closed", "probing", "failed"},
        {"asking", "asking", "asking", "stopped", "asking", "asking", "closed", "asking", "failed"},
        {"transferring", "paused", "transferring", "stopped", "transferring", "paused", "closed", "completed",
            "failed"},
        {"paused", "paused", "transferring", "stopped", "paused", "paused", "closed", "paused", "failed"},
        {"stopped", "stopped", "stopped", "closed", "stopped", "stopped", "closed", "stopped", "stopped"},
        {"completed", "completed", "completed", "closed", "completed", "completed", "closed", "completed",
            "completed"},
        {"failed", "failed", "failed", "closed", "failed", "failed", "closed", "failed", "failed"},
    };
    // 11 rows times 8 events give 88 data rows, each named like "probing, time-out".
    for (const QStringList& row : table)
        for (int e = 0; e < events.size(); ++e)
            QTest::addRow("%s, %s", qPrintable(row[0]), qPrintable(events[e])) << row[0] << events[e] << row[e + 1];
}

void tst_DownloadPhases::everyEventInEveryPhase()
{
    QFETCH(QString, from);
    QFETCH(QString, event);
    QFETCH(QString, to);
    frmDownload& window = *h_->window;
    // The window is in Asking only while the question is open, so this event is applied from
    // inside the prompt callback, before Yes is given.
    if (phaseNamed(from) == DownloadPhase::Asking) {
        HeldPrompts person(platform::ui::Answer::Yes, [&] {
            QCOMPARE(window.phase(), DownloadPhase::Asking);
            applyAndCheck(event, to);
        });
        // Asks for two segments. The wait below then needs exactly one question to have been
        // asked.
        HttpDownloadHarness::useSegments(2);
        h_->start(server_->url("f.bin"), h_->path("f.bin"));
        QTRY_COMPARE_WITH_TIMEOUT(person.asked().size(), std::size_t(1), waitLimit);
        // The answer comes late: a download that left the question stays where the event took it.
        if (to != "asking")
            QCOMPARE(QString::fromLatin1(engine::phaseName(window.phase())), to);
        return;
    }
    reach(phaseNamed(from));
    // Confirms that the setup reached the starting phase, so a failure further on points at the
    // event and not at reach.
    QCOMPARE(QString::fromLatin1(engine::phaseName(window.phase())), from);
    applyAndCheck(event, to);
}

void tst_DownloadPhases::applyAndCheck(const QString& event, const QString& to)
{
    frmDownload& window = *h_->window;
    if (event == "pause") {
        window.Pause();
    } else if (event == "resume") {
        window.Resume();
    } else if (event == "stop") {
        window.StopMe();
    } else if (event == "time-out") {
        // Calls the time-out slot directly with the countdown at 1, rather than waiting for the
        // real timer.
        window.dl.intTimeLeft = 1;
        window.tmrTimeOut_Timer();
    } else if (event == "stall") {
        // Setting the sample to the current byte count means the reconnect tick sees no progress
        // since the last sample.
        window.dl.stallSample = window.GetReceivedBytes();
        window.tmrReconnect_Timer();
    } else if (event == "close") {
        window.Unload();
    } else if (event == "completion") {
        window.CompleteDownload();
    } else if (event == "failure") {
        window.failDownload(QStringLiteral("Made to fail"));
    }
    QCOMPARE(QString::fromLatin1(engine::phaseName(window.phase())), to);

    // The buttons are written from the phase.
    const DownloadPhase phase = window.phase();
    // A closed window has no buttons left to check.
    if (phase == DownloadPhase::Closed)
        return;
    // Example: in Paused the pause button reads Resume and is enabled, while Stop is disabled. In
    // Completed the pause button reads Pause but is disabled, and Stop reads Close.
    const bool paused = phase == DownloadPhase::Paused;
    const bool ended = phase == DownloadPhase::Stopped || phase == DownloadPhase::Completed
        || phase == DownloadPhase::Failed;
    QCOMPARE(window.cmdPause->text(),
        paused || phase == DownloadPhase::Stopped ? window.strCapResume : window.strCapPause);
    // Until the answer there is nothing to pause.
    QCOMPARE(window.cmdPause->isEnabled(), !ended && phase != DownloadPhase::Asking);
    QCOMPARE(window.cmdStop->text(), ended ? window.strCapClose : window.strCapStop);
    QCOMPARE(window.cmdStop->isEnabled(), !paused);
    // The running flag must agree with engine::holdsWindow for every phase that is not Closed.
    QCOMPARE(window.isDownloadRunning(), engine::holdsWindow(phase));
    QCOMPARE(window.isPaused(), paused);
    // The update timer runs only while bytes are flowing.
    QCOMPARE(window.tmrUpdate.isActive(), phase == DownloadPhase::Transferring);
}

QUENMAR_TEST_MAIN(tst_DownloadPhases)
#include "tst_downloadphases.moc"
