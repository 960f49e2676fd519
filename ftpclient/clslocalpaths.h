#pragma once

// The FTP client's lister of the local file system: scans a folder and reports each entry as an
// event, reports the folder roots (the root "/" and the mounted file systems), and carries out
// the local pane's single-item operations, each showing its own failure. It keeps no state.
//
// Folder paths end with "/"; entry paths are the folder path followed by the entry's name.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct FolderScan;

// "/" and then the root of every mounted file system that holds files of the user, each ending
// with "/", in the system's order.
QStringList FolderRoots();

class clsLocalPaths : public QObject {
    Q_OBJECT
public:
    // Attribute bits of an entry; -1 when its details could not be read.
    static constexpr qint16 attrReadOnly = 1;  // the owner may not write it
    static constexpr qint16 attrHidden = 2;    // the name starts with "."
    static constexpr qint16 attrSystem = 4;    // a device, socket or pipe
    static constexpr qint16 attrFolder = 16;
    static constexpr qint16 attrArchive = 32;  // a regular file
    static constexpr qint16 attrUnreadable = -1;

    // displayMessage writes a line to the connection log (the pattern scan's failure).
    explicit clsLocalPaths(std::function<void(const QString&)> displayMessage, QObject* parent = nullptr);
    ~clsLocalPaths() override;

    // Scans sPath (ending with "/") for every entry. The folder is read on a thread of its own
    // while the window's events go on; the entries are reported on the calling thread before
    // the call returns. A scan started meanwhile (from a handler) ends this one, which then
    // reports nothing more.
    void RetrieveLocalFolderContents(const QString& sPath);
    // Reports each of FolderRoots().
    void RetrieveLogicalDrives();
    // The four operations show their own failure and return whether they succeeded.
    // Deletes the file (a folder is refused).
    bool DeleteLocalFile(const QString& sFileToDelete);
    // Renames or moves the file or folder; an existing sNewName is never replaced.
    bool RenameLocalFile(const QString& sCurrentName, const QString& sNewName);
    // Removes an empty folder.
    bool RemoveLocalFolder(const QString& sFolderToDelete);
    // Creates one folder.
    bool CreateLocalFolder(const QString& sFolderToCreate);
    // Scans sPath for the entries whose names match definedType (MatchesMask).
    void RetrieveDefinedLocalFolderContents(const QString& sPath, const QString& definedType);

signals:
    // Once per entry, in the file system's order; "." and ".." are never reported. Links are
    // reported with what they lead to; a link that leads nowhere has the attribute -1.
    void UpdateLocalEntry(const QString& sname, const QDateTime& dtDate, qint64 lSize, qint16 nAttrib);
    // Once after the last entry of a scan that read the whole folder, with the path as passed in.
    void AddToLocalPaths(const QString& sPathToAdd);
    void LogicalDriveFound(const QString& sDriveToAdd);

private:
    void scan(const QString& sPath, const QString& mask, bool definedScan);
    void stopRunningScan();
    void cannotRead(const QString& sPath, bool definedScan);

    std::function<void(const QString&)> displayMessage_;
    std::shared_ptr<FolderScan> running_;
};
