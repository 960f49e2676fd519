/*
 * Handles remote paths as plain strings split on "/", with trailing slashes cut before comparing
 * them. A remote name is mapped to a local path through platform::childPath on the encoded file
 * names.
 */
#include "ftpclient/remotepaths.h"

#include "platform/paths/paths.h"

#include <QFile>

namespace {

QString withoutTrailingSlash(const QString& path)
{
    QString cut = path;
    // The root keeps its slash: "/a//" becomes "/a" and "/" stays "/".
    while (cut.size() > 1 && cut.endsWith(u'/'))
        cut.chop(1);
    return cut;
}

} // namespace

QString JoinRemotePath(const QString& folder, const QString& name)
{
    if (name.startsWith(u'/'))
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QString RemoteParentPath(const QString& path)
{
    const QString cut = withoutTrailingSlash(path);
    const qsizetype slash = cut.lastIndexOf(u'/');
    // A slash at index 0 is the root's own, and -1 means there is no slash; both give "/".
    if (slash <= 0)
        return QStringLiteral("/");
    return cut.left(slash);
}

bool IsInsideRemoteFolder(const QString& path, const QString& folder)
{
    const QString inner = withoutTrailingSlash(path);
    const QString outer = withoutTrailingSlash(folder);
    if (inner == outer)
        return true;
    // The added slash keeps "/ab" from counting as inside "/a"; the root "/" already ends in one.
    return inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

bool SameRemoteFolder(const QString& a, const QString& b)
{
    return withoutTrailingSlash(a) == withoutTrailingSlash(b);
}

std::optional<QString> LocalPathOfRemoteName(const QString& localFolder, const QString& name)
{
    const auto target = platform::childPath(QFile::encodeName(localFolder).toStdString(), QFile::encodeName(name).toStdString());
    if (!target)
        return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(target->string()));
}

QString SkippedRemoteNameLine(const QString& name)
{
    return QStringLiteral("Skipped '") + name + QStringLiteral("': the name cannot be a file name in the local folder.");
}
