/*
 * Picks where an accepted URL is saved, from the global destination flags checked in a fixed
 * order: last folder, same folder, file-type rules, then sub-folder by server, date or extension
 * under a parent folder. Sub-folder rules make only the last folder level, naming it from outside
 * text made safe by safeFolderName. When no rule applies, the result asks the user.
 */
#include "manager/destinationrules.h"

#include "manager/settingsholder.h"
#include "shared/urlnames.h"
#include "shared/utilities.h"

#include <QDir>

namespace {

QString join(const QString& folder, const QString& name)
{
    // AddBackslash supplies the separator, so a folder with or without one joins the same way.
    return AddBackslash(folder) + name;
}

std::vector<FileTypeRule> fileTypeRules()
{
    std::vector<FileTypeRule> rules;
    for (const FileTypeRow& row : SettingsHolder::instance().fileTypes)
        rules.push_back({row.type.toStdString(), row.folder.toStdString()});
    return rules;
}

// Only the last level is made, so a parent folder that is missing is never created on a guess.
QString subFolder(const QString& parent, const QString& outsideName)
{
    const QString name = safeFolderName(outsideName);
    QDir(parent).mkdir(name);
    // The path is returned whether or not mkdir succeeded.
    return QDir(parent).filePath(name);
}

QString dateFolderName(const QDate& day)
{
    // No zero padding: day 5 of month 3 gives "5-3-" followed by the year.
    return QStringLiteral("%1-%2-%3").arg(day.day()).arg(day.month()).arg(day.year());
}

} // namespace

QString safeFolderName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("_");
    QString safe = name;
    for (QChar& ch : safe) {
        // Each separator or control character becomes "_", so "a/b" gives "a_b" and a tab becomes
        // "_".
        if (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            ch = u'_';
    }
    return safe;
}

QString defaultSavePath(const QString& url)
{
    return join(lastSaveFolder(), QString::fromStdString(GetFileName(url.toStdString())));
}

QString serverFolderName(const QString& url)
{
    const QString server = QString::fromStdString(GetServerName(url.toStdString()));
    // lastIndexOf gives -1 when there is no "@", and mid(0) keeps the whole server; "user:pw@host"
    // gives "host".
    return server.mid(server.lastIndexOf(u'@') + 1);
}

Destination chooseDestination(const QString& url, const QString& defaultPath, const QDate& today)
{
    const QString name = QString::fromStdString(GetFileName(url.toStdString()));
    // The flags are tested in this order, so the first one set decides and the others are ignored.
    if (DestLastDir)
        return {Destination::Action::Start, defaultPath};
    if (DestSameDir)
        return {Destination::Action::Start, DestSameDirPath.isEmpty() ? defaultPath : join(DestSameDirPath, name)};
    if (DestFileType) {
        QString folder = QString::fromStdString(
            GetPathFromList(url.toStdString(), fileTypeRules(), lastSaveFolder().toStdString()));
        // A rule without a folder would otherwise save into the root.
        if (folder.isEmpty())
            folder = lastSaveFolder();
        return {Destination::Action::Start, join(folder, name)};
    }
    if (DestFileInfo) {
        // With sub-folders by file information but no parent folder, the URL is queued at the
        // default path instead of being asked about.
        if (DestParentDir.isEmpty())
            return {Destination::Action::Queue, defaultPath};
        if (DestByServer)
            return {Destination::Action::Start, join(subFolder(DestParentDir, serverFolderName(url)), name)};
        if (DestByDate)
            return {Destination::Action::Start, join(subFolder(DestParentDir, dateFolderName(today)), name)};
        if (DestByExt)
            return {Destination::Action::Start,
                    join(subFolder(DestParentDir, QString::fromStdString(extensionOf(url.toStdString()))), name)};
    }
    // No rule gives a place (no sub-folder kind chosen): the user is asked.
    return {Destination::Action::Prompt, {}};
}
