#include "tests/peers/vsftpdpeer.h"

#include <QDir>

#include <unistd.h>

VsftpdPeer::VsftpdPeer(const QString &anonymousRoot)
    : PeerProcess("vsftpd", "vsftpd"), root_(QDir(anonymousRoot).absolutePath())
{
    start([this](quint16 port) { return writeConfig(port); });
}

QString VsftpdPeer::url(const QString &path) const
{
    return QStringLiteral("ftp://127.0.0.1:%1%2").arg(port()).arg(path);
}

QStringList VsftpdPeer::writeConfig(quint16 port)
{
    // vsftpd wants an empty root-owned folder to chroot its unprivileged helper into.
    QDir(workDir()).mkpath("empty");
    QString config = QStringLiteral("listen=YES\n"
                                    "listen_ipv6=NO\n"
                                    "background=NO\n"
                                    "listen_address=127.0.0.1\n"
                                    "listen_port=%1\n"
                                    "seccomp_sandbox=NO\n"
                                    "anonymous_enable=YES\n"
                                    "local_enable=NO\n"
                                    "write_enable=NO\n"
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
                         .arg(root_, filePath("empty"), logPath());
    // Without root there is no chroot or privilege separation; vsftpd then serves as us.
    if (::geteuid() != 0)
        config += QStringLiteral("run_as_launching_user=YES\n");
    if (!writeFile("vsftpd.conf", config.toUtf8()))
        return {};
    return {filePath("vsftpd.conf")};
}
