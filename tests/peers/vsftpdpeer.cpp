#include "tests/peers/vsftpdpeer.h"

#include <QDir>

#include <unistd.h>

VsftpdPeer::VsftpdPeer(const QString &anonymousRoot, VsftpdOptions options)
    : PeerProcess("vsftpd", "vsftpd"), root_(QDir(anonymousRoot).absolutePath()), options_(std::move(options))
{
    setListenAddress(QHostAddress(options_.host));
    start([this](quint16 port) { return writeConfig(port); });
}

QString VsftpdPeer::url(const QString &path) const
{
    const QString host = options_.host.contains(u':') ? u'[' + options_.host + u']' : options_.host;
    return QStringLiteral("ftp://%1:%2%3").arg(host).arg(port()).arg(path);
}

QStringList VsftpdPeer::writeConfig(quint16 port)
{
    // vsftpd wants an empty root-owned folder to chroot its unprivileged helper into.
    QDir(workDir()).mkpath("empty");
    const bool ipv6 = options_.host.contains(u':');
    // One of listen and listen_ipv6 is YES, chosen by a colon in the host. After .arg(port) fills
    // %1, the four-argument arg fills %2 to %5 in order: root, empty folder, log file and the
    // write flag.
    QString config = (ipv6 ? QStringLiteral("listen=NO\nlisten_ipv6=YES\nlisten_address6=%1\n").arg(options_.host)
                           : QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=%1\n").arg(options_.host))
        + QStringLiteral("background=NO\n"
                                    "listen_port=%1\n"
                                    "seccomp_sandbox=NO\n"
                                    "anonymous_enable=YES\n"
                                    "local_enable=NO\n"
                                    "write_enable=%5\n"
                                    "ftp_username=www-data\n"
                                    "anon_root=%2\n"
                                    "secure_chroot_dir=%3\n"
                                    "pasv_enable=YES\n"
                                    "pasv_address=127.0.0.1\n"
                                    "port_enable=YES\n"
                                    "connect_from_port_20=NO\n"
                                    "xferlog_enable=YES\n"
                                    "xferlog_std_format=NO\n"
                                    "log_ftp_protocol=YES\n"
                                    "vsftpd_log_file=%4\n")
                         .arg(port)
                         .arg(root_, filePath("empty"), logPath(), options_.anonymousWrite ? "YES" : "NO");
    // The anonymous upload, mkdir and other-write permissions are added only when anonymousWrite
    // is set, matching the write_enable value above.
    if (options_.anonymousWrite)
        config += QStringLiteral("anon_upload_enable=YES\n"
                                 "anon_mkdir_write_enable=YES\n"
                                 "anon_other_write_enable=YES\n"
                                 "anon_umask=022\n"
                                 "ascii_upload_enable=YES\n"
                                 "ascii_download_enable=YES\n");
    // Without root there is no chroot or privilege separation; vsftpd then serves as us.
    if (::geteuid() != 0)
        config += QStringLiteral("run_as_launching_user=YES\n");
    if (!writeFile("vsftpd.conf", config.toUtf8()))
        return {};
    // vsftpd receives the config file path as its only argument.
    return {filePath("vsftpd.conf")};
}
