// Runs one download window offscreen and prints what the download cost:
//   download-bench URL SAVEPATH [--segments N] [--passive] [--proxy HOST:PORT]
//                  [--proxy-user USER] [--proxy-pass PASS] [--timeout SECONDS]
//                  [--resume] [--set NAME=VALUE]...
// SAVEPATH is overwritten, or with --resume resumed as the exists question's "Resume" does.
// --set changes Timeout, Retries, TimeResume or Rollback for the run. Exit 0 only when the
// download completed.

#include "bench/benchfolders.h"
#include "bench/benchfrontend.h"
#include "bench/processusage.h"
#include "bench/timerlateness.h"
#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "engine/httpdownload.h"
#include "engine/segments.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/storedsettings.h"
#include "shared/modsettings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>


namespace {

struct Options {
    QString url;
    QString savePath;
    int segments = 1;
    bool passive = false;
    QString proxyHost;
    quint16 proxyPort = 0;
    QString proxyUser;
    std::optional<QString> proxyPassword;
    int timeoutSeconds = 1800;
    bool resume = false;
    QStringList settings;   // NAME=VALUE
};

[[noreturn]] void usage(const QString& problem)
{
    std::fprintf(stderr, "download-bench: %s\n", qPrintable(problem));
    std::exit(2);
}

Options parseOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Runs one download window offscreen and prints what the download cost. Exit 0 only "
                                     "when the download completed.");
    parser.addHelpOption();
    parser.addPositionalArgument("URL", "http:// or ftp:// address");
    parser.addPositionalArgument("SAVEPATH", "target file, overwritten");
    parser.addOptions({{"segments", "connections, 1 to 6", "N", "1"},
        {"passive", "passive FTP"},
        {"proxy", "HTTP proxy", "HOST:PORT"},
        {"proxy-user", "proxy login", "USER"},
        {"proxy-pass", "proxy password", "PASS"},
        {"timeout", "give up after this many seconds", "SECONDS", "1800"},
        {"resume", "resume an existing SAVEPATH instead of overwriting it"},
        {"set", "Timeout, Retries, TimeResume or Rollback for this run", "NAME=VALUE"}});
    if (!parser.parse(arguments))
        usage(parser.errorText());
    if (parser.isSet("help") || parser.isSet("help-all")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    if (parser.positionalArguments().size() != 2)
        usage("expected URL and SAVEPATH");
    Options options;
    options.url = parser.positionalArguments().at(0);
    options.savePath = QFileInfo(parser.positionalArguments().at(1)).absoluteFilePath();
    bool ok = false;
    options.segments = parser.value("segments").toInt(&ok);
    if (!ok || options.segments < 1 || options.segments > engine::maxSegments)
        usage("--segments takes 1 to 6");
    options.passive = parser.isSet("passive");
    if (parser.isSet("proxy")) {
        const QString proxy = parser.value("proxy");
        const qsizetype colon = proxy.lastIndexOf(u':');
        const uint port = colon > 0 ? proxy.mid(colon + 1).toUInt(&ok) : 0;
        if (colon <= 0 || !ok || port == 0 || port > 65535)
            usage("--proxy takes HOST:PORT");
        options.proxyHost = proxy.left(colon);
        options.proxyPort = quint16(port);
    }
    options.proxyUser = parser.value("proxy-user");
    if (parser.isSet("proxy-pass"))
        options.proxyPassword = parser.value("proxy-pass");
    options.timeoutSeconds = parser.value("timeout").toInt(&ok);
    if (!ok || options.timeoutSeconds <= 0)
        usage("--timeout takes a number of seconds");
    options.resume = parser.isSet("resume");
    options.settings = parser.values("set");
    return options;
}

// Applies "NAME=VALUE" to one of the download settings a run may change.
void applySetting(const QString& assignment)
{
    const qsizetype equals = assignment.indexOf(u'=');
    const QString name = assignment.left(equals);
    bool ok = false;
    const qint64 value = equals > 0 ? assignment.mid(equals + 1).toLongLong(&ok) : 0;
    const auto small = [&](qint16& setting) {
        if (!ok || value < 0 || value > std::numeric_limits<qint16>::max())
            usage("--set " + name + " takes 0 to 32767");
        setting = qint16(value);
    };
    if (name == QLatin1String("Timeout"))
        small(Timeout);
    else if (name == QLatin1String("Retries"))
        small(Retries);
    else if (name == QLatin1String("TimeResume"))
        small(TimeResume);
    else if (name == QLatin1String("Rollback")) {
        if (!ok || value < 0 || value > std::numeric_limits<qint32>::max())
            usage("--set Rollback takes a number of bytes");
        Rollback = qint32(value);
    } else {
        usage("--set takes Timeout, Retries, TimeResume or Rollback as NAME=VALUE");
    }
}

void applySettings(const Options& options)
{
    LoadRegSettings();
    engine::useSegmentCount(options.segments);
    UsePASV = options.passive;
    UseProxy = !options.proxyHost.isEmpty();
    ProxyServer = options.proxyHost;
    ProxyPort = options.proxyPort;
    LoginProxy = !options.proxyUser.isEmpty();
    UserID = options.proxyUser;
    UsePass = options.proxyPassword.has_value();
    UserPass = options.proxyPassword.value_or(QString());
    for (const QString& assignment : options.settings)
        applySetting(assignment);
    // The schedule's "Resume" answers the exists question without a dialog.
    ScheduleRunning = options.resume;
    ScheduleExistAction = 2;
    // No dialog at the end: the run is over when the row reaches the completed list.
    storeSetting("PromptDone", "0");
    storeSetting("CloseDownloadWindowWhenDone", "0");
}

// Why the download will not complete, or nothing while it still may.
std::optional<QString> failure(frmDownload& window, const platform::ui::ScriptedPrompts& prompts,
    std::size_t expectedPrompts, const BenchFrontEnd& front)
{
    if (prompts.asked().size() > expectedPrompts)
        return prompts.asked().back().text;
    if (window.phase() == engine::DownloadPhase::Failed)
        return front.status();
    if (!window.isDownloadRunning())
        return QStringLiteral("the download window closed: ") + front.status();
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "download-bench: cannot create a temp folder\n");
        return 2;
    }
    useBenchFolders(home);

    QApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    applySettings(options);
    if (!options.resume && QFileInfo::exists(options.savePath) && !QFile::remove(options.savePath))
        usage("cannot replace " + options.savePath);

    platform::ui::ScriptedPrompts prompts;
    // A resume that finds the plan beside the file asks nothing.
    const std::size_t expectedPrompts = options.segments >= 2 ? 1 : 0;
    if (expectedPrompts)
        prompts.answer(platform::ui::Answer::Yes);   // "Use Segemnted?"

    // The program's main window is up before any download starts: the fonts and the style are
    // loaded by then, and are no cost of the download.
    QLabel mainWindow(QStringLiteral("Download manager"));
    mainWindow.show();
    QCoreApplication::processEvents();

    bool completed = false;
    BenchFrontEnd front([&] {
        completed = true;
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    TimerLateness lateness;
    std::optional<QString> failed;
    QTimer watch;
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::seconds(options.timeoutSeconds);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (completed)
            return;
        failed = failure(DownloadForms(0), prompts, expectedPrompts, front);
        if (!failed && std::chrono::steady_clock::now() > deadline)
            failed = QStringLiteral("timed out: ") + front.status();
        if (failed)
            app.quit();
    });

    const double cpuStart = cpuSeconds();
    lateness.start();
    watch.start(100);
    StartNewDownload(options.url, options.savePath, -1);
    if (!completed && !failed)
        app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = cpuSeconds() - cpuStart;
    lateness.stop();
    watch.stop();
    prompts.takeProblems();

    if (!completed) {
        std::fprintf(stderr, "download-bench: failed: %s\n", qPrintable(failed.value_or(front.status())));
        return 1;
    }
    std::printf("bytes=%lld wall_s=%.3f cpu_s=%.3f peak_rss_kib=%ld timer_late_median_ms=%.1f timer_late_max_ms=%.1f\n",
        static_cast<long long>(QFileInfo(options.savePath).size()), wall, cpu, peakRssKib(), lateness.medianMs(),
        lateness.maxMs());
    return 0;
}
