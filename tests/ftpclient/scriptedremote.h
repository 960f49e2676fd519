/*
 * Models an FTP server in memory and the host an operation talks to. ScriptedRemote keeps a tree
 * of absolute paths and a current folder, and answers the RemoteOperations calls against them.
 * RecordingHost takes the OperationHost side: it stores every message, status and question, and
 * answers from queued replies. Each ScriptedRemote operation resolves its name against folder,
 * then passes through begin(), which logs the call, runs onCall, and may end it as aborted or
 * refused before the tree is touched. Tests set tree, refused, abortAt and landsIn first, then
 * compare calls, tree, typeOf and the host's lists.
 */
#pragma once

// The FTP client's plain classes without a window: a server in memory with failures on demand
// (ScriptedRemote), and a host that records what they tell and answers their questions
// (RecordingHost).

#include "ftpclient/operationhost.h"
#include "ftpclient/remotepaths.h"
#include "platform/ftpengine/remoteoperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>

// Every override acts on tree and folder alone, and EngineState always reports idle.
class ScriptedRemote : public platform::ftpengine::RemoteOperations {
public:
    using FtpResult = platform::ftpengine::FtpResult;
    using FtpFolderItem = platform::ftpengine::FtpFolderItem;

    // One entry of tree: kind tells a file, folder or link apart, and only files carry data, whose
    // length FolderItems reports as the size.
    struct Node {
        int kind = platform::ftpengine::entryFile;
        QByteArray data;
        // A fixed UTC time, so nodes list with the same date unless a test sets one. Any write
        // through UploadFile or the add helpers replaces the node, and with it the date.
        QDateTime date = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    };

    // Absolute paths below "/", which is always there.
    QMap<QString, Node> tree;
    // The current server folder, starting at root. Only ChangeFolder moves it, and absolute()
    // resolves every relative name against it.
    QString folder = QStringLiteral("/");
    // Every call as "VERB /absolute/path" (UploadFolder as "PUTDIR", DownloadFolder as "GETDIR",
    // FolderItems as "LIST"), in order.
    QStringList calls;
    // Calls refused with a 550.
    QSet<QString> refused;
    // A call for which this holds ends as aborted, and the abort stays requested.
    std::function<bool(const QString& call)> abortAt;
    // Runs as each call begins.
    std::function<void(const QString& call)> onCall;
    // A change into the key lands in the value instead.
    QMap<QString, QString> landsIn;
    // The type of the transfers that are not given one.
    int currentType = platform::ftpengine::transferBinary;
    // The transfer type of each STOR or APPE, and the extensions each UploadFolder chose by.
    QMap<QString, int> typeOf;
    // Holds only the latest UploadFolder's extensions; std::nullopt stays distinct from an empty
    // list.
    std::optional<QStringList> lastAsciiExtensions;

    // Each add replaces whatever node the path held and gives it the default date; parent folders
    // are not created.
    void addFile(const QString& path, const QByteArray& data = "x") { tree[path] = {platform::ftpengine::entryFile, data}; }
    void addFolder(const QString& path) { tree[path] = {platform::ftpengine::entryFolder, {}}; }
    void addLink(const QString& path) { tree[path] = {platform::ftpengine::entryLink, {}}; }
    // Every path below root (root itself not), sorted.
    QStringList paths() const { return tree.keys(); }

    int EngineState() const override { return platform::ftpengine::engineIdle; }
    QString ServerFolder() const override { return folder; }
    // Stays true from the first call that abortAt ends, since nothing here clears abortRequested_.
    bool AbortRequest() const override { return abortRequested_; }
    int transferType() const override { return currentType; }

    FtpResult ChangeFolder(const QString& path) override
    {
        const QString target = absolute(path);
        // begin() runs before any check, so a refused or aborted CWD is still recorded in calls.
        if (const auto failure = begin("CWD", target))
            return *failure;
        // Root is accepted without an entry in tree; a file, a link or a missing path gives 550.
        if (target != QLatin1String("/") && (!tree.contains(target) || tree[target].kind != platform::ftpengine::entryFolder))
            return refusal();
        // The redirect is taken after the check on target, and its value is not checked itself:
        // with landsIn mapping /a to /b, CWD /a needs /a to be a folder, then leaves folder at /b
        // even when /b is absent.
        folder = landsIn.value(target, target);
        return {};
    }
    FtpResult MakeFolder(const QString& name) override
    {
        const QString target = absolute(name);
        if (const auto failure = begin("MKD", target))
            return *failure;
        // Refuses when anything, file or folder, already holds the name, or when the parent is not
        // a folder, so MKD /x/y fails until /x exists.
        if (tree.contains(target) || !isFolder(RemoteParentPath(target)))
            return refusal();
        addFolder(target);
        return {};
    }
    FtpResult RemoveFolder(const QString& name) override
    {
        const QString target = absolute(name);
        if (const auto failure = begin("RMD", target))
            return *failure;
        // Only an empty folder is removed; children() finds any entry whose parent is target.
        if (!tree.contains(target) || tree[target].kind != platform::ftpengine::entryFolder || !children(target).isEmpty())
            return refusal();
        tree.remove(target);
        return {};
    }
    FtpResult RemoveFile(const QString& name) override
    {
        const QString target = absolute(name);
        if (const auto failure = begin("DELE", target))
            return *failure;
        // Files and links can be deleted this way, but a folder needs RMD.
        if (!tree.contains(target) || tree[target].kind == platform::ftpengine::entryFolder)
            return refusal();
        tree.remove(target);
        return {};
    }
    // The path and the int argument are ignored, so the listing is always of the current folder.
    FtpResult FolderItems(const QString&, int, QList<FtpFolderItem>& items) override
    {
        // Cleared before begin(), so a refused or aborted LIST leaves items empty rather than
        // stale.
        items.clear();
        if (const auto failure = begin("LIST", folder))
            return *failure;
        for (const QString& path : children(folder)) {
            const Node& node = tree[path];
            // The name is the text after the last '/', so /pub/a.txt lists as a.txt; the size is 0
            // for folders and links.
            items.append({path.mid(path.lastIndexOf(u'/') + 1), node.date, node.data.size(), node.kind, {}});
        }
        return {};
    }
    FtpResult DownloadFile(const QString& remoteName, qint64 startOffset, const QString& localPath) override
    {
        const QString source = absolute(remoteName);
        if (const auto failure = begin("RETR", source))
            return *failure;
        if (!tree.contains(source) || tree[source].kind == platform::ftpengine::entryFolder)
            return refusal();
        QFile file(localPath);
        if (!file.open(QIODevice::WriteOnly))
            return {platform::ftpengine::localFileError, QStringLiteral("Cannot write ") + localPath};
        // Resumes at startOffset: data "12345" from offset 2 writes "345", and an offset past the
        // end writes nothing.
        file.write(tree[source].data.mid(startOffset));
        return {};
    }
    FtpResult DownloadFolder(const QString& remoteMask, const QString& localFolder, bool recurse) override
    {
        const QString source = absolute(remoteMask.left(remoteMask.lastIndexOf(u'/')));
        if (const auto failure = begin("GETDIR", source))
            return *failure;
        return copyDown(source, localFolder, recurse);
    }
    FtpResult UploadFile(const QString& localPath, qint64 startOffset, const QString& remoteName, bool append,
                         std::optional<int> type) override
    {
        const QString target = absolute(remoteName);
        const QString verb = append ? QStringLiteral("APPE") : QStringLiteral("STOR");
        if (const auto failure = begin(verb, target))
            return *failure;
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            return {platform::ftpengine::localFileError, QStringLiteral("Cannot read ") + localPath};
        // Reading starts at startOffset in the local file, so a resumed APPE sends only the rest.
        file.seek(startOffset);
        const QByteArray sent = file.readAll();
        // Records the explicit type when one is given, else currentType.
        typeOf[target] = type.value_or(currentType);
        // APPE adds to the existing data, or to an empty Node's when target is missing, so APPE
        // also creates; STOR replaces. Either way the node becomes a file with the default date.
        tree[target] = {platform::ftpengine::entryFile, append ? tree.value(target).data + sent : sent};
        return {};
    }
    FtpResult UploadFolder(const QString& localMask, const QString& remoteName, bool createFolder, bool recurse,
                           const std::optional<QStringList>& asciiExtensions) override
    {
        const QString target = absolute(remoteName);
        if (const auto failure = begin("PUTDIR", target))
            return *failure;
        // Recorded before the folder check, so a refused UploadFolder still leaves its extensions
        // here.
        lastAsciiExtensions = asciiExtensions;
        // createFolder adds target only when it is missing; an existing file there then fails the
        // isFolder check with 550.
        if (createFolder && !tree.contains(target))
            addFolder(target);
        if (!isFolder(target))
            return refusal();
        // The whole of the local mask's folder is copied and its pattern is not applied; files
        // copied this way get no typeOf entry.
        return copyUp(localMask.left(localMask.lastIndexOf(u'/')), target, recurse);
    }

private:
    // Joins name to folder and drops one trailing slash except on root, so "/pub/" becomes "/pub"
    // and matches the keys of tree.
    QString absolute(const QString& name) const
    {
        const QString joined = JoinRemotePath(folder, name);
        return joined.size() > 1 && joined.endsWith(u'/') ? joined.chopped(1) : joined;
    }
    bool isFolder(const QString& path) const
    {
        return path == QLatin1String("/") || (tree.contains(path) && tree[path].kind == platform::ftpengine::entryFolder);
    }
    // Walks every key in QMap's sorted order, so results come sorted; a path never counts as its
    // own child.
    QStringList children(const QString& parent) const
    {
        QStringList found;
        for (const QString& path : tree.keys())
            if (RemoteParentPath(path) == parent && path != parent)
                found << path;
        return found;
    }
    // Every call passes here in the same order: record, onCall, abortAt, refused. An abort wins
    // over a refusal of the same call; nullopt lets the operation go on.
    std::optional<FtpResult> begin(const QString& verb, const QString& path)
    {
        const QString call = verb + u' ' + path;
        calls << call;
        if (onCall)
            onCall(call);
        if (abortAt && abortAt(call)) {
            abortRequested_ = true;
            return FtpResult{platform::ftpengine::abortedError, QStringLiteral("The operation was aborted.")};
        }
        if (refused.contains(call))
            return refusal();
        return std::nullopt;
    }
    static FtpResult refusal()
    {
        return {platform::ftpengine::serverRefusedError, QStringLiteral("550 Not allowed.")};
    }
    // Copies files and, with recurse, subfolders, and skips links. A subfolder whose mkpath fails
    // is skipped silently, and the result of each nested copy is dropped, so only a failed write
    // at the top level is returned.
    FtpResult copyDown(const QString& source, const QString& localFolder, bool recurse)
    {
        for (const QString& path : children(source)) {
            const QString local = QDir(localFolder).filePath(path.mid(path.lastIndexOf(u'/') + 1));
            if (tree[path].kind == platform::ftpengine::entryFolder) {
                if (recurse && QDir().mkpath(local))
                    copyDown(path, local, true);
            } else if (tree[path].kind == platform::ftpengine::entryFile) {
                QFile file(local);
                if (!file.open(QIODevice::WriteOnly))
                    return {platform::ftpengine::localFileError, QStringLiteral("Cannot write ") + local};
                file.write(tree[path].data);
            }
        }
        return {};
    }
    // Works like copyDown in the other direction: local entries in name order, existing nodes
    // overwritten, folders created only with recurse, and results of nested copies dropped.
    FtpResult copyUp(const QString& localFolder, const QString& target, bool recurse)
    {
        for (const QFileInfo& entry : QDir(localFolder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString path = target + u'/' + entry.fileName();
            if (entry.isDir()) {
                if (!recurse)
                    continue;
                if (!tree.contains(path))
                    addFolder(path);
                copyUp(entry.filePath(), path, true);
                continue;
            }
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly))
                return {platform::ftpengine::localFileError, QStringLiteral("Cannot read ") + entry.filePath()};
            addFile(path, file.readAll());
        }
        return {};
    }

    bool abortRequested_ = false;
};

// Keeps each message, status and question in call order; yesNo and existAnswers are consumed from
// the front, one per question.
class RecordingHost : public OperationHost {
public:
    QStringList log;
    QStringList statuses;
    QStringList questions;
    // The file-exists questions as "source | destination".
    QStringList existQuestions;
    int progressResets = 0;
    // Answers in order; when none is left: Yes, and "cancel".
    QList<bool> yesNo;
    QList<ExistAnswer> existAnswers;

    void DisplayMessage(const QString& sMessage) override { log << sMessage; }
    void StatusBarInfo(const QString& sMessage) override { statuses << sMessage; }
    void ResetProgress() override { ++progressResets; }
    bool askYesNo(const QString& question) override
    {
        questions << question;
        // An empty queue gives true, so a question no test scripted is answered Yes.
        return yesNo.isEmpty() || yesNo.takeFirst();
    }
    ExistAnswer askFileExists(const QString& source, const QString& destination) override
    {
        existQuestions << source + QStringLiteral(" | ") + destination;
        return existAnswers.isEmpty() ? ExistAnswer{} : existAnswers.takeFirst();
    }
};
