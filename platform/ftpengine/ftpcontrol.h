#pragma once

// The FTP engine control the FTP client drives. Each method is synchronous: it runs the
// protocol on the engine's worker thread while the caller's event loop keeps turning, so the
// window stays responsive and the events below arrive on the caller's (GUI) thread during the
// call. A call made while another runs fails at once with busyError.
//
// Properties are read when a call starts. Bare names are relative to ServerFolder.

#include "platform/ftpengine/ftptypes.h"
#include "platform/ftpengine/remoteoperations.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::ftpengine {

class FtpControl : public QObject, public RemoteOperations {
    Q_OBJECT
public:
    explicit FtpControl(QObject* parent = nullptr);
    ~FtpControl() override;

    // Properties.
    QString LoginUser;
    QString LoginPassword;
    QString HostAddress;
    quint16 HostPort = 21;
    int ListingMode = 0;
    bool UsePassive = true;
    int TransferType = transferBinary;
    int FirewallKind = firewallNone;
    QString FirewallHost;
    quint16 FirewallPort = 1080;
    QString FirewallUser;
    QString FirewallPassword;
    // Longest wait for a connection, a reply or the next data bytes.
    int TimeoutSeconds = 60;

    QString ServerFolder() const override;
    // The server's current folder; when it is unknown (not connected, or the server did not name
    // it), the failure that says why.
    FtpResult ReadServerFolder(QString& folder) const;
    int EngineState() const override;
    // True stops the running call; it then fails with abortedError. Safe from any handler.
    void setAbortRequest(bool on);
    bool AbortRequest() const override;
    // The program is ending: the running call stops at once, its connection dropped rather than
    // brought back in step with the server, and every later call but CloseSession fails with
    // abortedError without reaching the server.
    void shutDown();
    // From the start of a call until it has returned to its caller.
    bool callInProgress() const;
    int transferType() const override { return TransferType; }

    // Methods.
    FtpResult OpenSession();
    FtpResult CloseSession();
    FtpResult ChangeFolder(const QString& path) override;
    FtpResult GoToParentFolder();
    FtpResult MakeFolder(const QString& name) override;
    FtpResult RemoveFolder(const QString& name) override;
    FtpResult RemoveFile(const QString& name) override;
    FtpResult RenameItem(const QString& oldName, const QString& newName);
    FtpResult SendRawCommand(const QString& text);
    FtpResult FolderItems(const QString& mask, int flags, QList<FtpFolderItem>& items) override;
    FtpResult ListFolder(const QString& mask);
    FtpResult DownloadFile(const QString& remoteName, qint64 startOffset, const QString& localPath) override;
    FtpResult DownloadFolder(const QString& remoteMask, const QString& localFolder, bool recurse) override;
    FtpResult UploadFile(const QString& localPath, qint64 startOffset, const QString& remoteName, bool append,
                         std::optional<int> transferType = std::nullopt) override;
    FtpResult UploadFolder(const QString& localMask, const QString& remoteName, bool createFolder, bool recurse,
                           const std::optional<QStringList>& asciiExtensions = std::nullopt) override;

signals:
    void Disconnected();
    void TransferProgress(const QString& firstName, const QString& secondName, qint64 totalBytes,
        qint64 bytesDone, int percent);
    // The entries of a listing, one batch of them at a time, in the server's order.
    void ListingEntry(const QList<platform::ftpengine::FtpFolderItem>& entries);
    void LogLine(const QString& text);
    void OperationResult(std::uint32_t resultCode);
    void ReceivingFile(const QString& name);
    // answer: 1 replace, 0 keep. Delivered with a direct call, so the handler sets it.
    void LocalFileExists(const QString& name, int& answer);
    void ScanningFolder(const QString& name);
    void SendingFile(const QString& name);
    void FileSkipped(const QString& firstName, const QString& secondName, int reasonCode);
    // The handler sets answer; an empty answer gives up the login.
    void AccountNeeded(QString& answer);
    void PasswordRetry(QString& answer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace platform::ftpengine
