#pragma once

// One FTP session on the engine's worker thread: blocking calls over the control connection,
// each returning when done or throwing FtpError. Everything the caller must see or answer
// goes through the small SessionHost interface. The login and the transfers follow the suite's
// one FtpSequence, which the session drives reply by reply. Standard library and POSIX only.

#include "platform/ftpengine/ftplisting.h"
#include "platform/ftpengine/ftpreply.h"
#include "platform/ftpengine/ftpsequence.h"
#include "platform/ftpengine/ftptypes.h"
#include "platform/ftpengine/netio.h"
#include "platform/ftpengine/socksclient.h"
#include "platform/net/socketfiledrain.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ftpengine {

struct SessionTimeouts {
    int connectMs = 30000;
    int replyMs = 60000;
    int dataIdleMs = 60000;
};

struct LoginSettings {
    std::string host;
    std::uint16_t port = 21;
    std::string user;
    std::string password;
    FirewallSettings firewall;
    SessionTimeouts timeouts;
};

// What may change from call to call.
struct TransferSettings {
    bool passive = true;
    int transferType = transferBinary;
    // Folder uploads: each file's type by its extension (transferTypeByExtension) instead.
    std::optional<std::vector<std::string>> asciiExtensions;
};

class SessionHost {
public:
    virtual ~SessionHost() = default;
    virtual void stateChanged(int engineState) = 0;
    virtual void logLine(const std::string& line) = 0;
    virtual void serverFolderChanged(const std::string& folder) = 0;
    // The server did not name its current folder: the folder is unknown, and why.
    virtual void serverFolderUnknown(const std::string& why) = 0;
    virtual void transferProgress(const std::string& first, const std::string& second, std::int64_t total,
                                  std::int64_t done) = 0;
    virtual void listingEntries(std::vector<ListingEntry> entries) = 0;
    virtual void receivingFile(const std::string& name) = 0;
    virtual void sendingFile(const std::string& name) = 0;
    virtual void scanningFolder(const std::string& name) = 0;
    virtual void fileSkipped(const std::string& first, const std::string& second, std::uint32_t reason) = 0;
    virtual void disconnected() = 0;
    // Questions block until the caller answered; nullopt when the call was aborted meanwhile.
    virtual std::optional<bool> replaceLocalFile(const std::string& path) = 0;
    virtual std::optional<std::string> accountNeeded() = 0;
    virtual std::optional<std::string> passwordRetry() = 0;
};

// The outcome of a call: code 0 or an error code of ftptypes.h, with its description.
struct CallOutcome {
    std::uint32_t code = 0;
    std::string description;
};

class FtpSession : private FtpSequenceHost {
public:
    FtpSession(SessionHost& host, AbortSignal& abort);
    ~FtpSession() override;

    // Runs one call: the state is busy meanwhile and idle (or not connected) after it; a call
    // stopped by the abort signal leaves the session in step with the server again.
    CallOutcome perform(int busyState, const std::function<void()>& operation);

    bool connected() const { return control_.valid(); }
    // From any thread, before the abort signal is raised for good: the session then drops its
    // connection after an abort instead of waiting for the server to catch up.
    void prepareForShutdown() { shuttingDown_.store(true); }
    const std::string& serverFolder() const { return folder_; }

    void open(const LoginSettings& settings);
    void close();
    void changeFolder(const std::string& path);
    void parentFolder();
    void makeFolder(const std::string& name);
    void removeFolder(const std::string& name);
    void removeFile(const std::string& name);
    void rename(const std::string& from, const std::string& to);
    void rawCommand(const std::string& text, const TransferSettings& settings);
    std::vector<ListingEntry> folderItems(const std::string& mask, const TransferSettings& settings);
    // Delivers the entries to the host in batches.
    void listFolder(const std::string& mask, const TransferSettings& settings);
    void downloadFile(const std::string& remote, std::int64_t offset, const std::filesystem::path& local,
                      const TransferSettings& settings);
    void uploadFile(const std::filesystem::path& local, std::int64_t offset, const std::string& remote, bool append,
                    const TransferSettings& settings);
    void downloadFolder(const std::string& remoteMask, const std::filesystem::path& localFolder, bool recurse,
                        const TransferSettings& settings);
    void uploadFolder(const std::string& localMask, const std::string& remoteName, bool createFolder, bool recurse,
                      const TransferSettings& settings);

private:
    struct DataChannel;

    // The one setter of the session state.
    void setState(int state);
    void requireConnection() const;

    // Control connection.
    void connectControl(const LoginSettings& settings);
    void login();
    void afterLogin();
    void sendCommand(std::string_view verb, std::string_view argument = {});
    void sendLine(const std::string& line);
    // Feeds the sequence the server's replies until reached() holds; its refusals throw.
    void runSequence(const std::function<bool()>& reached);
    FtpReply readReply();
    FtpReply readReply(const WaitLimits& limits);
    FtpReply command(std::string_view verb, std::string_view argument = {});
    FtpReply expectCompletion(std::string_view verb, std::string_view argument = {});
    void logUnsolicited();
    void refreshFolder();
    void forgetFolder(const std::string& why);
    [[noreturn]] void dropConnection(const std::string& why, std::uint32_t code = connectionLostError);
    void resynchronize();
    WaitLimits replyLimits() const { return {ignoreAbort_ ? nullptr : &abort_, timeouts_.replyMs}; }
    WaitLimits dataLimits() const { return {&abort_, timeouts_.dataIdleMs}; }

    // Data connections.
    char* transferBuffer();
    // Sets up the data connection and sends the transfer command, after REST when restartOffset
    // is past 0. True when the server opened the transfer, false when it ended it at once.
    bool startTransfer(std::string_view verb, std::string_view argument, const TransferSettings& settings,
                       DataChannel& channel, std::int64_t restartOffset = 0);
    TcpSocket openData(DataChannel& channel);
    // The data connection has ended: the server's end reply must say the transfer succeeded.
    void finishTransfer();
    void ensureType(int transferType);
    std::string receiveListing(const TransferSettings& settings, bool allowMlsd, bool* usedMlsd);
    // MLSD where the server offers it, with the links learnt from LIST; LIST alone when
    // allowMlsd is false (the folder walks, which need only to see links to leave them alone).
    std::vector<ListingEntry> listCurrent(const std::string& mask, const TransferSettings& settings, bool allowMlsd = true);
    void learnLinks(std::vector<ListingEntry>& mlsdEntries, const TransferSettings& settings, const ListingDay& day);
    // The file's size in bytes by SIZE; nullopt when the server does not say.
    std::optional<std::int64_t> remoteSize(const std::string& remote);
    // knownSize: the file's size in bytes when the caller knows it (from a binary listing).
    // skipUnwritable: a local file that cannot be made is skipped (a folder walk goes on).
    void receiveFile(const std::string& remote, std::int64_t offset, const std::filesystem::path& local,
                     const TransferSettings& settings, std::optional<std::int64_t> knownSize = std::nullopt,
                     bool skipUnwritable = false);
    void sendFile(const std::filesystem::path& local, std::int64_t offset, const std::string& remote, bool append,
                  const TransferSettings& settings);

    // Folder walks.
    std::string absolutePath(const std::string& name) const;
    void walkDown(const std::string& remote, const std::filesystem::path& local, const std::string& mask,
                  bool recurse, const TransferSettings& settings, int depth = 0);
    void walkUp(const std::filesystem::path& local, const std::string& remote, const std::string& mask,
                bool recurse, const TransferSettings& settings);
    void returnTo(const std::string& folder);
    // Runs a walk and goes back to start afterwards, also when the walk failed or was aborted.
    void endingIn(const std::string& start, const std::function<void()>& walk);
    void skip(const std::string& first, const std::string& second, std::uint32_t reason, const std::string& why);

    // FtpSequenceHost: what the sequence asks of the session, on the worker thread.
    void send(const std::string& line) override;
    void unsendable(FtpCommand command, std::string_view verb) override;
    void refused(FtpCommand command, const FtpReply& reply) override;
    void greeted() override {}
    void passwordAsked() override {}
    std::optional<std::string> accountNeeded() override;
    std::optional<std::string> passwordRetry() override;
    void loggedIn() override {}
    void loginRefused(const FtpReply& reply) override;
    std::optional<SocketAddress> listenForData() override;
    void connectData(std::uint16_t port, const std::optional<SocketAddress>& named) override;
    void passiveRepeated(const FtpReply& reply) override;
    void dataConnectionFailed(const FtpReply* reply) override;
    void dataConnectionReady() override {}
    void sizeKnown(std::optional<std::int64_t>) override {}
    std::optional<std::int64_t> restartOffset() override;
    void restartAccepted() override {}
    void restartRefused(const FtpReply& reply) override;
    bool readyForTransfer() override { return true; }
    void transferRequested() override {}
    void transferRefused(const FtpReply& reply) override;
    void transferOpening(const FtpReply& reply) override;
    void transferEnded(const FtpReply& reply, bool opened) override;

    SessionHost& host_;
    AbortSignal& abort_;
    int state_ = engineNotConnected;
    TcpSocket control_;
    FtpReplyAssembler assembler_;
    FtpSequence sequence_ {*this};
    std::deque<FtpReply> replies_;
    std::size_t awaitingReplies_ = 0;
    bool transferRunning_ = false;
    LoginSettings login_;
    SocketAddress server_;   // the control connection's peer (through a proxy: the resolved host)
    SessionTimeouts timeouts_;
    std::string folder_;
    bool loggedIn_ = false;
    bool ignoreAbort_ = false;   // while going back to where an aborted walk started
    bool mlsd_ = false;
    bool mlsdShowsLinks_ = false;   // the server's MLSD types links itself ("OS.unix=slink")
    int currentType_ = -1;   // TYPE last set; -1 unknown
    std::atomic<bool> shuttingDown_ {false};
    std::unique_ptr<char[]> buffer_;   // data transfers, allocated once per session
    platform::net::SocketFileDrain drain_;   // binary downloads, socket to file
    // The transfer the sequence runs: where its data connection goes, its restart offset and
    // the server's opening and end replies.
    DataChannel* channel_ = nullptr;
    std::int64_t restartOffset_ = 0;
    FtpReply openingReply_;
    FtpReply endReply_;
    bool transferCommandRefused_ = false;   // not its data connection: the command itself
};

} // namespace platform::ftpengine
