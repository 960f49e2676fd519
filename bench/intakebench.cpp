// Runs the download manager's main window offscreen with a queue of QUEUED rows (a History.ini
// written beforehand) and hands it URLS URLs the way the click monitor does, from another
// thread: find the receiver window on the window bus, set its text, wait until the intake has
// handled it. Prints what a URL cost and how long the window's thread was kept from its events:
//   intake-bench [--queued N] [--urls M]
// The new-download option is "later", so every URL becomes a queue row; the first URL of the run,
// which would go to the save-as prompt, counts as taken already. Exit 0 only when every URL
// reached the queue.

#include "bench/benchfolders.h"
#include "bench/timerlateness.h"
#include "manager/frmmain.h"
#include "manager/historyfile.h"
#include "manager/settingsholder.h"
#include "manager/frmurl.h"
#include "platform/winbus/client.h"
#include "shared/clickmonitorcontract.h"
#include "shared/storedsettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

[[noreturn]] void usage(const QString& problem)
{
    std::fprintf(stderr, "intake-bench: %s\n", qPrintable(problem));
    std::exit(2);
}

int countOption(const QCommandLineParser& parser, const char* name)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < 0)
        usage(QStringLiteral("--%1 takes a count").arg(name));
    return value;
}

QString url(const char* kind, int number)
{
    return QStringLiteral("http://127.0.0.1:9/%1/file-%2.zip").arg(kind).arg(number, 6, 10, QLatin1Char('0'));
}

void writeQueue(int rows)
{
    std::vector<QStringList> queue;
    queue.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        queue.push_back({QStringLiteral("/tmp/queued/file-%1.zip").arg(i), QStringLiteral("0%"), QStringLiteral("N/A"),
                         QStringLiteral("N/A"), QStringLiteral("Not Downloaded"), url("queued", i)});
    if (rows > 0 && !writeHistoryFile(historyFilePath(), queue, {}, QDate::currentDate().toString()))
        usage(QStringLiteral("cannot write History.ini"));
}

void storeSettings()
{
    for (const auto& [name, value] : {std::pair {"DownloadLaterOption", "True"}, std::pair {"DownloadNowOption", "False"},
                                      std::pair {"DownloadPromptOption", "False"}})
        storeSetting(name, value);
}

// The click monitor's hand-over of one URL: false when no receiver took it.
bool handOver(const std::string& text)
{
    for (const platform::winbus::WindowEntry& entry : platform::winbus::topLevelWindows()) {
        if (entry.window.title.find(ReceiverWindowTitle) == std::string::npos || entry.window.firstChild == 0)
            continue;
        return platform::winbus::setWindowText(entry.endpoint, entry.window.firstChild, text)
            == platform::winbus::Delivery::Handled;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        usage(QStringLiteral("cannot create a temp folder"));
    useBenchFolders(home);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    parser.addOptions({{"queued", "rows in the queue before the first URL", "N", "10000"},
                       {"urls", "URLs handed over", "M", "200"}});
    if (!parser.parse(app.arguments()))
        usage(parser.errorText());
    const int queued = countOption(parser, "queued");
    const int urls = countOption(parser, "urls");
    if (!QDir().mkpath(home.filePath("data")))
        usage(QStringLiteral("cannot create the data folder"));
    writeQueue(queued);
    storeSettings();

    SettingsHolder::install();
    frmMain window;
    window.Form_Load();
    window.show();
    if (window.lstMain->rows().count() != queued)
        usage(QStringLiteral("History.ini gave %1 rows, not %2").arg(window.lstMain->rows().count()).arg(queued));
    UrlAddedThisRun = true;

    // Lateness of a short timer: how long the window's thread was kept from its events.
    TimerLateness stalls(std::chrono::milliseconds(5));
    std::atomic<int> handled {0};
    std::atomic<bool> refused {false};
    std::chrono::steady_clock::duration took {};
    std::thread browser([&] {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < urls && !refused; ++i) {
            if (handOver(url("added", i).toStdString()))
                ++handled;
            else
                refused = true;
        }
        took = std::chrono::steady_clock::now() - started;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    // The hand-overs start once the loop runs, so that the stalls measured are theirs.
    QTimer::singleShot(0, &app, [&] { stalls.start(); });
    app.exec();
    browser.join();
    stalls.stop();

    const int added = window.lstMain->rows().count() - queued;
    const double perUrlMs = urls ? std::chrono::duration<double, std::milli>(took).count() / urls : 0;
    std::printf("queued=%d added=%d per_url_ms=%.2f gui_max_stall_ms=%.1f total_s=%.2f\n", queued, added, perUrlMs,
                stalls.maxMs(), std::chrono::duration<double>(took).count());
    return refused || added != urls ? 1 : 0;
}
