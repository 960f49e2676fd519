#include "tests/peers/pythonhttppeer.h"

#include <QDir>

PythonHttpPeer::PythonHttpPeer(const QString &documentRoot)
    // The system interpreter: a PATH python (pyenv, venv) may lack Debian's modules.
    : PeerProcess("/usr/bin/python3", "python3")
{
    const QString root = QDir(documentRoot).absolutePath();
    start([root](quint16 port) {
        return QStringList{"-u", "-m", "http.server", "--bind", "127.0.0.1", QString::number(port),
                           "--directory", root};
    });
}

QString PythonHttpPeer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}
