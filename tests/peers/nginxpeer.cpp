#include "tests/peers/nginxpeer.h"
#include "tests/support/wholefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

NginxPeer::NginxPeer(NginxOptions options)
    : PeerProcess("nginx", "nginx-light"), options_(std::move(options))
{
    start([this](quint16 port) { return writeConfig(port); });
}

QString NginxPeer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

QStringList NginxPeer::accessLog(int waitForLines) const
{
    const QDeadlineTimer deadline(5000);
    for (;;) {
        const QStringList lines = QString::fromUtf8(readWholeFile(accessLogPath())).split('\n', Qt::SkipEmptyParts);
        if (lines.size() >= waitForLines || deadline.hasExpired())
            return lines;
        QThread::msleep(20);
    }
}

QStringList NginxPeer::writeConfig(quint16 port)
{
    const QString root = QDir(options_.documentRoot).absolutePath() + '/';
    QString privateLocation;
    if (!options_.authUser.isEmpty()) {
        if (!writeFile("htpasswd", (options_.authUser + ":{PLAIN}" + options_.authPassword + '\n').toUtf8()))
            return {};
        privateLocation = QStringLiteral(
                              "    location /private/ { alias %1; auth_basic \"peer\"; auth_basic_user_file %2; }\n")
                              .arg(root, filePath("htpasswd"));
    }
    for (const char *temp : {"body", "proxy", "fastcgi", "uwsgi", "scgi"})
        QDir(workDir()).mkpath(QStringLiteral("temp/") + temp);
    const QString temp = filePath("temp");
    // One process (no master), so it runs as whoever started it; "user" only matters to root.
    const QString config =
        QStringLiteral(
            "%1daemon off;\n"
            "master_process off;\n"
            "worker_processes 1;\n"
            "pid %2;\n"
            "error_log %3 info;\n"
            "events { worker_connections 512; }\n"
            "http {\n"
            "  default_type application/octet-stream;\n"
            "  client_body_temp_path %4/body;\n"
            "  proxy_temp_path %4/proxy;\n"
            "  fastcgi_temp_path %4/fastcgi;\n"
            "  uwsgi_temp_path %4/uwsgi;\n"
            "  scgi_temp_path %4/scgi;\n"
            "  log_format peer '\"$request\" $status $body_bytes_sent range=\"$http_range\" "
            "authorization=\"$http_authorization\" proxy_authorization=\"$http_proxy_authorization\" "
            "referer=\"$http_referer\" user_agent=\"$http_user_agent\" host=\"$http_host\"';\n"
            "  server {\n"
            "    listen 127.0.0.1:%5;\n"
            "    root %6;\n"
            "    access_log %7 peer;\n"
            "    location /slow/ { alias %6; limit_rate %8; }\n"
            "    location /noranges/ { alias %6; max_ranges 0; }\n"
            "%9"
            "%10\n"
            "  }\n"
            "}\n")
            .arg(::geteuid() == 0 ? "user root;\n" : "", filePath("nginx.pid"), filePath("error.log"), temp)
            .arg(port)
            .arg(root, accessLogPath())
            .arg(options_.limitRate)
            .arg(privateLocation, options_.extraServerConfig);
    if (!writeFile("nginx.conf", config.toUtf8()))
        return {};
    return {"-p", workDir(), "-c", filePath("nginx.conf")};
}
