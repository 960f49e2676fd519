// Shows one big folder in the FTP client's real main window (offscreen) and prints what it cost:
//   ftpclient-bench --remote ftp://user:pass@host:port/path   the remote pane, from a real server
//   ftpclient-bench --local FOLDER                             the local pane
// and prints
//   entries=N shown_s=S gui_max_stall_ms=M rss_growth_kib_per_entry=K total_s=T
// shown_s: from the end of the listing (the server's 226, or the local folder chosen) until the
// list has painted every row; gui_max_stall_ms: the longest time the window's event loop did
// not run meanwhile; rss_growth_kib_per_entry: resident memory after the rows are shown, less
// before, per entry; total_s: from the command to the painted list. Exit 0 only when the list
// shows --expect entries (when given) and painted within the time-out.

#include "bench/benchfolders.h"
#include "bench/processusage.h"
#include "bench/timerlateness.h"
#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "platform/ui/scriptedprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const QString& problem, int code = 1)
{
    std::fprintf(stderr, "ftpclient-bench: %s\n", qPrintable(problem));
    std::exit(code);
}

// The time of the first paint of a widget after arm().
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    void arm() { armed_ = true; }
    std::optional<Clock::time_point> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (armed_ && !painted && event->type() == QEvent::Paint)
            painted = Clock::now();
        return false;
    }

private:
    bool armed_ = false;
};

void runEventsFor(std::chrono::milliseconds time)
{
    const QDeadlineTimer until(time);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The folder boxes' and buttons' commands, as a user gives them.
void connectQuickly(frmMain& window, const QUrl& url)
{
    window.txtQaddress->setText(url.host());
    window.txtQport->setText(QString::number(url.port(21)));
    window.txtQuser->setText(url.userName().isEmpty() ? QStringLiteral("anonymous") : url.userName());
    window.txtQpassword->setText(url.password().isEmpty() ? QStringLiteral("bench@") : url.password());
    window.cmdQConnect_Click();
    if (window.xFtp.EngineState() != platform::ftpengine::engineIdle)
        fail("cannot connect to " + url.host());
    const QString folder = url.path().isEmpty() ? QStringLiteral("/") : url.path();
    if (folder != QLatin1String("/") && !window.ChangeCurrentRemoteFolder(folder, true))
        fail("cannot enter the remote folder " + folder);
}

} // namespace

int main(int argc, char** argv)
{
    // Settings, log and home of the run's own, so the user's are never touched.
    QTemporaryDir scratch;
    useBenchFolders(scratch);
    QDir().mkpath(scratch.filePath("home"));
    qputenv("HOME", QFile::encodeName(scratch.filePath("home")));
    QApplication app(argc, argv);
    // A question would wait for a person: it fails the run instead.
    platform::ui::ScriptedPrompts prompts;
    QCommandLineParser parser;
    parser.setApplicationDescription("Shows one big folder in the FTP client's main window (offscreen) and prints what "
                                     "it cost.");
    parser.addHelpOption();
    parser.addOptions({{"remote", "list this folder in the remote pane", "ftp://user:pass@host:port/path"},
                       {"local", "list this folder in the local pane", "FOLDER"},
                       {"expect", "the number of entries the list must show", "N"},
                       {"timeout", "longest wait for the list, in seconds (default 60)", "SECONDS"}});
    parser.process(app);
    if (parser.isSet("remote") == parser.isSet("local"))
        fail("give --remote or --local", 2);
    const int timeoutSeconds = parser.value("timeout").isEmpty() ? 60 : parser.value("timeout").toInt();

    frmMain window;
    window.Form_Load();
    window.show();
    runEventsFor(std::chrono::milliseconds(300));

    const bool remote = parser.isSet("remote");
    FileListView* list = remote ? window.lstRemoteFileList : window.lstLocalFileList;
    if (remote)
        connectQuickly(window, QUrl(parser.value("remote")));
    runEventsFor(std::chrono::milliseconds(300));

    // The server's end of the listing: its 226 (or 250) after the data.
    std::optional<Clock::time_point> listingEnd;
    bool measuring = false;
    QObject::connect(&window.xFtp, &platform::ftpengine::FtpControl::LogLine, [&](const QString& line) {
        if (measuring && (line.startsWith(QLatin1String("226")) || line.startsWith(QLatin1String("250"))))
            listingEnd = Clock::now();
    });
    PaintWatch paints(list->reportView()->viewport());
    TimerLateness stalls(std::chrono::milliseconds(2));

    const long rssBefore = currentRssKib();
    stalls.start();
    measuring = true;
    const auto started = Clock::now();
    if (remote) {
        list->clear();
        window.ListFilesOnServer();
    } else {
        const QString folder = parser.value("local").endsWith(u'/') ? parser.value("local") : parser.value("local") + u'/';
        window.cboLocalPath->setEditText(folder);
        emit window.cboLocalPath->lineEdit()->returnPressed();
        listingEnd = started;
    }
    measuring = false;
    paints.arm();
    list->reportView()->viewport()->update();
    const QDeadlineTimer deadline{std::chrono::seconds(timeoutSeconds)};
    while (!paints.painted && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stalls.stop();
    const long rssAfter = currentRssKib();

    const int entries = list->rowCount();
    if (!prompts.problems().isEmpty())
        fail("the window asked: " + prompts.takeProblems().join(u'\n'));
    if (!paints.painted)
        fail(QStringLiteral("the list did not paint within %1 s").arg(timeoutSeconds));
    if (!listingEnd)
        fail("the server's end of the listing was not seen");
    if (parser.isSet("expect") && entries != parser.value("expect").toInt())
        fail(QStringLiteral("the list shows %1 entries, not %2").arg(entries).arg(parser.value("expect")));
    std::printf("entries=%d shown_s=%.3f gui_max_stall_ms=%.1f rss_growth_kib_per_entry=%.3f total_s=%.3f\n", entries,
                seconds(*paints.painted - *listingEnd), stalls.maxMs() + double(stalls.period().count()),
                entries > 0 ? double(rssAfter - rssBefore) / entries : 0.0, seconds(*paints.painted - started));
    window.Form_Unload();
    prompts.takeProblems();
    return 0;
}
