// Drives the FTP engine headless, the way the FTP client does, and prints what a transfer cost:
//   ftp-bench ftp://user:pass@host:port/path (--get LOCAL | --put LOCAL | --get-folder LOCALDIR
//             | --put-folder LOCALDIR | --list) [--active] [--ascii] [--socks4 H:P | --socks5 H:P]
//             [--socks-user U] [--socks-pass P] [--timeout SECONDS]
// --get and --put move one file; --get-folder gets the remote folder's contents into LOCALDIR
// and --put-folder puts LOCALDIR's contents into the remote folder (made when missing), both
// recursively; --list lists the remote folder. --timeout sets the engine's time-out for the run.
// Exit 0 only when the call succeeded.

#include "bench/processusage.h"
#include "platform/ftpengine/ftpcontrol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <chrono>
#include <cstdio>

using namespace platform::ftpengine;

namespace {

[[noreturn]] void usage(const QString& problem)
{
    std::fprintf(stderr, "ftp-bench: %s\n", qPrintable(problem));
    std::exit(2);
}

struct Proxy {
    int kind = firewallNone;
    QString host;
    quint16 port = 0;
};

Proxy parseProxy(const QCommandLineParser& parser)
{
    Proxy proxy;
    for (const auto& [option, kind] : {std::pair {"socks4", firewallSocks4}, std::pair {"socks5", firewallSocks5}}) {
        if (!parser.isSet(option))
            continue;
        if (proxy.kind != firewallNone)
            usage("give --socks4 or --socks5, not both");
        const QString value = parser.value(option);
        const qsizetype colon = value.lastIndexOf(u':');
        bool ok = false;
        const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&ok) : 0;
        if (!ok || port == 0 || port > 65535)
            usage(QStringLiteral("--%1 takes HOST:PORT").arg(option));
        proxy = {kind, value.left(colon), quint16(port)};
    }
    return proxy;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Drives the FTP engine headless, the way the FTP client does, and prints what a "
                                     "transfer cost. Exit 0 only when the call succeeded.");
    parser.addHelpOption();
    parser.addPositionalArgument("URL", "ftp://user:pass@host:port/path");
    parser.addOptions({{"get", "download the file to LOCAL", "LOCAL"},
                       {"put", "upload LOCAL to the file", "LOCAL"},
                       {"get-folder", "download the folder's contents into LOCALDIR", "LOCALDIR"},
                       {"put-folder", "upload LOCALDIR's contents into the folder", "LOCALDIR"},
                       {"list", "list the folder"},
                       {"active", "active data connections (default passive)"},
                       {"ascii", "TYPE A (default binary)"},
                       {"socks4", "SOCKS 4 proxy", "HOST:PORT"},
                       {"socks5", "SOCKS 5 proxy", "HOST:PORT"},
                       {"socks-user", "proxy user", "USER"},
                       {"socks-pass", "proxy password", "PASS"},
                       {"timeout", "the engine's time-out for a connection, a reply or the data (default 60)", "SECONDS"}});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        usage("expected one ftp:// URL");
    const QUrl url(parser.positionalArguments().constFirst());
    if (!url.isValid() || url.scheme() != "ftp" || url.host().isEmpty())
        usage("expected an ftp:// URL");
    const QStringList modes {"get", "put", "get-folder", "put-folder", "list"};
    QString mode;
    for (const QString& candidate : modes) {
        if (parser.isSet(candidate)) {
            if (!mode.isEmpty())
                usage("give one of --get, --put, --get-folder, --put-folder, --list");
            mode = candidate;
        }
    }
    if (mode.isEmpty())
        usage("give one of --get, --put, --get-folder, --put-folder, --list");
    const QString local = mode == "list" ? QString() : QFileInfo(parser.value(mode)).absoluteFilePath();
    QString remote = url.path(QUrl::FullyDecoded);
    if (remote.isEmpty())
        remote = "/";

    FtpControl ftp;
    ftp.HostAddress = url.host();
    ftp.HostPort = quint16(url.port(21));
    ftp.LoginUser = url.userName(QUrl::FullyDecoded).isEmpty() ? QStringLiteral("anonymous") : url.userName(QUrl::FullyDecoded);
    ftp.LoginPassword = url.password(QUrl::FullyDecoded);
    ftp.UsePassive = !parser.isSet("active");
    ftp.TransferType = parser.isSet("ascii") ? transferAscii : transferBinary;
    const Proxy proxy = parseProxy(parser);
    ftp.FirewallKind = proxy.kind;
    ftp.FirewallHost = proxy.host;
    ftp.FirewallPort = proxy.port;
    ftp.FirewallUser = parser.value("socks-user");
    ftp.FirewallPassword = parser.value("socks-pass");
    if (parser.isSet("timeout")) {
        bool ok = false;
        ftp.TimeoutSeconds = parser.value("timeout").toInt(&ok);
        if (!ok || ftp.TimeoutSeconds <= 0)
            usage("--timeout takes a number of seconds");
    }

    // Bytes per file as the last progress event of each file told them.
    QHash<QString, qint64> done;
    qint64 files = 0;
    qint64 entries = 0;
    QObject::connect(&ftp, &FtpControl::TransferProgress,
                     [&](const QString& first, const QString&, qint64, qint64 bytes, int) { done[first] = bytes; });
    QObject::connect(&ftp, &FtpControl::ReceivingFile, [&] { ++files; });
    QObject::connect(&ftp, &FtpControl::SendingFile, [&] { ++files; });
    QObject::connect(&ftp, &FtpControl::ListingEntry, [&](const QList<FtpFolderItem>& batch) { entries += batch.size(); });
    QObject::connect(&ftp, &FtpControl::LocalFileExists, [](const QString&, int& answer) { answer = 1; });

    const double cpuStart = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    FtpResult result = ftp.OpenSession();
    if (result.ok()) {
        if (mode == "get")
            result = ftp.DownloadFile(remote, 0, local);
        else if (mode == "put")
            result = ftp.UploadFile(local, 0, remote, false);
        else if (mode == "get-folder")
            result = ftp.DownloadFolder(remote + "/*", local, true);
        else if (mode == "put-folder")
            result = ftp.UploadFolder(local + "/*", remote, true, true);
        else if ((result = ftp.ChangeFolder(remote)).ok())
            result = ftp.ListFolder("");
    }
    if (result.ok())
        result = ftp.CloseSession();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = cpuSeconds() - cpuStart;
    if (!result.ok()) {
        std::fprintf(stderr, "ftp-bench: failed: 0x%08X %s\n", result.code, qPrintable(result.description));
        return 1;
    }
    qint64 bytes = 0;
    for (qint64 fileBytes : std::as_const(done))
        bytes += fileBytes;
    std::printf("bytes=%lld files=%lld entries=%lld wall_s=%.3f cpu_s=%.3f peak_rss_kib=%ld\n", static_cast<long long>(bytes),
                static_cast<long long>(files), static_cast<long long>(entries), wall, cpu, peakRssKib());
    return 0;
}
