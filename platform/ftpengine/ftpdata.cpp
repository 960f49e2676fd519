// Data connections of the session: passive and active (directly or through SOCKS), listings
// and file transfers.

#include "platform/ftpengine/asciiconversion.h"
#include "platform/ftpengine/ftperror.h"
#include "platform/ftpengine/ftpsession.h"
#include "platform/ftpengine/ftpwire.h"
#include "platform/ftpengine/localtarget.h"
#include "platform/ftpengine/namemask.h"
#include "platform/net/transferwatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::ftpengine {

namespace {

// The one buffer shared by listings, ASCII downloads, raw listings and uploads (1 MiB).
// transferBuffer allocates it on first use and keeps it in the session. Uploads fill only
// uploadChunkSize of it per read.
constexpr std::size_t transferBufferSize = 1 << 20;
// One drain of a binary download moves at most this much before the worker looks at the abort
// signal and the progress again.
constexpr platform::net::DrainBudget drainBudget {16 * 1024 * 1024, std::chrono::milliseconds(100)};
// Smaller pieces keep the socket fed while the next piece is read.
constexpr std::size_t uploadChunkSize = 64 * 1024;
// Entries per ListingEntry signal in listFolder: 2500 entries go out as batches of 1024, 1024 and
// 452.
constexpr std::size_t listingBatchSize = 1024;
// Cap on a listing held in memory. receiveListing throws protocolError as soon as the accumulated
// text passes it.
constexpr std::size_t maxListingSize = std::size_t(1) << 30;
constexpr auto progressInterval = std::chrono::milliseconds(100);

// Progress goes out at most every progressInterval, and once at the end.
class ProgressPacer {
public:
    // Returns true at most once per interval. Calls at 0, 40 and 100 ms give true, false, true,
    // because at 100 ms now equals next_ and is not before it.
    bool due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < next_)
            return false;
        // The next deadline counts from this report, not from the missed deadline, so a long gap
        // between calls does not produce a burst of reports afterwards.
        next_ = now + progressInterval;
        return true;
    }

private:
    // A default time_point is the clock's epoch, which every now() is at or after, so the first
    // due() reports.
    std::chrono::steady_clock::time_point next_ {};
};

// A data connection read as its bytes come, judged by the rule every data connection of the
// suite is judged by: silent for the time-out, or bringing fewer than 256 bytes a second over a
// whole time-out, it is given up with a status that says which.
class WatchedData {
public:
    using Watch = platform::net::TransferWatch;

    // The watch starts here, so the callers' time-out counts from when the opened data socket is
    // wrapped, after openData has returned.
    WatchedData(TcpSocket& socket, int timeoutMs, const AbortSignal& abort) : socket_(socket), abort_(abort)
    {
        watch_.start(Watch::Clock::now(), std::chrono::milliseconds(timeoutMs));
    }

    // The next bytes into buffer; 0 at the end of the connection.
    std::size_t receive(char* buffer, std::size_t size)
    {
        // An empty optional from receiveNow means nothing is readable yet; a value of 0 is the end
        // of the connection and ends the caller's loop.
        for (;;) {
            // Checked before every read attempt, so an abort stops even a connection that keeps
            // sending.
            throwIfAborted();
            if (const std::optional<std::size_t> got = socket_.receiveNow(buffer, size)) {
                arrived(std::int64_t(*got));
                return *got;
            }
            await();
        }
    }

    // Bytes taken from the socket in another way.
    void arrived(std::int64_t bytes) { watch_.arrived(bytes, Watch::Clock::now()); }

    // Waits until bytes or the end of the connection wait.
    void await()
    {
        // The verdict is checked before each wait. The wait lasts only until the watch's next
        // verdict time, so the rate rules are judged again even while the socket stays silent.
        for (;;) {
            const auto now = Watch::Clock::now();
            switch (watch_.check(now)) {
            case Watch::Verdict::Silent:
                throw FtpError(timeoutError, "No data arrived within the time-out.");
            case Watch::Verdict::TooSlow:
                throw FtpError(timeoutError, "The server sent fewer than " + std::to_string(Watch::minimalRate)
                                                 + " bytes a second over the time-out: the data connection was closed.");
            case Watch::Verdict::Fine:
                break;
            }
            // A verdict time already past would give zero or a negative wait. The clamp turns it
            // into 1 ms and keeps a far one within int.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(watch_.nextVerdict() - now).count();
            // When the wait ends without readable bytes, the loop goes back to the verdict, which
            // may now throw.
            if (readableWithin(socket_.fd(), {&abort_, int(std::clamp<long long>(left, 1, 1 << 30))}))
                return;
        }
    }

    // Also used by the binary download loop, which reads through drainFrom rather than receive.
    void throwIfAborted() const
    {
        if (abort_.raised())
            throw FtpError(abortedError, "The operation was aborted.");
    }

private:
    TcpSocket& socket_;
    const AbortSignal& abort_;
    Watch watch_;
};

// tm_year counts from 1900 and tm_mon from 0. Both are shifted so the listing parsers get a plain
// year, month and day for the local date.
ListingDay today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Only the last path component, so the sendingFile event shows the name without its folders.
std::string fileName(const std::filesystem::path& path)
{
    return path.filename().string();
}

// Opens a regular file for reading, with its status. The open does not block, so a pipe or a
// device given as the file is refused at once instead of holding the worker for ever.
FileDescriptor openForSending(const std::filesystem::path& local, struct stat& info)
{
    // O_CLOEXEC keeps the descriptor out of any child process the program starts.
    FileDescriptor file(::open(local.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid() || ::fstat(file.get(), &info) != 0)
        throw FtpError(localFileError, "Cannot open " + local.string() + ": " + std::strerror(errno));
    // The type is taken from fstat on the opened descriptor, so the check and the later reads
    // concern the same file.
    if (!S_ISREG(info.st_mode))
        throw FtpError(localFileError, "Cannot send " + local.string() + ": it is not a regular file.");
    // Restores blocking mode for the reads in sendFile, now that the file is known to be regular.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw FtpError(localFileError, "Cannot open " + local.string() + ": " + std::strerror(errno));
    return file;
}

} // namespace

// Only one member carries the data for a transfer. connected is used in passive mode, binding in
// active mode through the firewall proxy, and listener otherwise. The caller keeps it on its stack
// while channel_ points at it.
struct FtpSession::DataChannel {
    TcpSocket connected;                  // passive: connected before the command
    TcpSocket listener;                   // active: the server connects here
    std::optional<SocksBinding> binding;  // active through a proxy
};

// make_unique_for_overwrite leaves the bytes uninitialized, so the megabyte is not zeroed.
char* FtpSession::transferBuffer()
{
    if (!buffer_)
        buffer_ = std::make_unique_for_overwrite<char[]>(transferBufferSize);
    return buffer_.get();
}

// currentType_ caches the last type the server accepted, so TYPE goes out only on a change. It is
// updated only after expectCompletion returns. rawCommand sets it to -1 after a raw TYPE, which
// makes the next transfer send TYPE again.
void FtpSession::ensureType(int transferType)
{
    if (currentType_ == transferType)
        return;
    expectCompletion("TYPE", transferType == transferAscii ? "A" : "I");
    currentType_ = transferType;
}

// Dereferences channel_, so it runs only after startTransfer has set it. Through the firewall a
// SOCKS BIND is made and the proxy's address is announced. Otherwise the listener takes the
// control connection's local address with port 0, so the system picks a free port, and the actual
// bound address is announced.
std::optional<SocketAddress> FtpSession::listenForData()
{
    DataChannel& channel = *channel_;
    SocketAddress announced;
    if (login_.firewall.used()) {
        channel.binding = socksBind(login_.firewall, server_, {&abort_, timeouts_.connectMs});
        announced = channel.binding->announced;
    } else {
        SocketAddress local = control_.localAddress();
        local.port = 0;
        channel.listener = TcpSocket::listenOn(local);
        announced = channel.listener.localAddress();
    }
    host_.logLine("Waiting for the server's data connection on " + announced.text() + "...");
    return announced;
}

// The named host is only logged when it differs. The port from the reply is used with the control
// connection's server address, through SOCKS when a firewall is set.
void FtpSession::connectData(std::uint16_t port, const std::optional<SocketAddress>& named)
{
    // Data goes to the server we are talking to, whatever address the reply names.
    if (named && !named->sameHost(server_))
        host_.logLine("The server named " + named->hostText() + " for passive data; using " + server_.hostText()
                      + " instead.");
    SocketAddress target = server_;
    target.port = port;
    host_.logLine("Opening data connection to " + target.text() + "...");
    const WaitLimits limits {&abort_, timeouts_.connectMs};
    channel_->connected = login_.firewall.used() ? socksConnect(login_.firewall, target, limits)
                                                 : TcpSocket::connectTo(target, limits);
}

void FtpSession::passiveRepeated(const FtpReply& reply)
{
    throw FtpError(protocolError, "The server sent a second passive reply: " + reply.text());
}

// A null reply means no address could be announced. A 227 or 229 without a usable address is a
// protocol fault. Any other reply is the server refusing the data command.
void FtpSession::dataConnectionFailed(const FtpReply* reply)
{
    if (!reply)
        throw FtpError(dataConnectionError, "No address can be announced for the data connection.");
    if (reply->code == 227 || reply->code == 229)
        throw FtpError(protocolError, "The server's passive reply names no address: " + reply->text());
    throw FtpError(dataConnectionError, reply->text());
}

// Zero means no restart, so only a positive offset is offered: 0 gives nullopt, 500 gives 500.
std::optional<std::int64_t> FtpSession::restartOffset()
{
    return restartOffset_ > 0 ? std::optional<std::int64_t>(restartOffset_) : std::nullopt;
}

void FtpSession::restartRefused(const FtpReply& reply)
{
    throw FtpError(serverRefusedError, reply.text());
}

// The flag lets receiveListing tell a refusal of the transfer command itself from other
// serverRefusedError failures during the sequence.
void FtpSession::transferRefused(const FtpReply& reply)
{
    transferCommandRefused_ = true;
    throw FtpError(serverRefusedError, reply.text());
}

// openingReply_ is kept so receiveFile can read the size the server announces in it.
void FtpSession::transferOpening(const FtpReply& reply)
{
    transferRunning_ = true;
    openingReply_ = reply;
}

// endReply_ is what finishTransfer judges the transfer by.
void FtpSession::transferEnded(const FtpReply& reply, bool)
{
    transferRunning_ = false;
    endReply_ = reply;
}

// Returns true when data will flow and false when the server ended the transfer without opening
// it. The channel passed in must outlive finishTransfer, since channel_ points at it. An IPv6
// server gets the extended passive/active forms, because the classic ones cannot carry IPv6
// addresses.
bool FtpSession::startTransfer(std::string_view verb, std::string_view argument, const TransferSettings& settings,
                               DataChannel& channel, std::int64_t restartOffset)
{
    channel_ = &channel;
    restartOffset_ = restartOffset;
    // Reset so that a flag left by an earlier refusal cannot make receiveListing fall back from
    // MLSD wrongly.
    transferCommandRefused_ = false;
    FtpTransferRequest request;
    request.verb = verb;
    request.argument = argument;
    request.passive = settings.passive;
    request.extended = server_.isV6();
    sequence_.transfer(std::move(request));
    // A refusal throws; a transfer the server ended at once had nothing to send.
    runSequence([this] { return sequence_.isTransferOpen() || sequence_.isTransferEnded(); });
    return sequence_.isTransferOpen();
}

// In passive mode the socket is already connected and is moved out. In active mode the code waits
// for the server's connection while also watching the control socket, since the server may reply
// there instead. The deadline is fixed once, so the loop does not extend the total wait.
TcpSocket FtpSession::openData(DataChannel& channel)
{
    if (channel.connected.valid())
        return std::move(channel.connected);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeouts_.connectMs);
    // The server's replies are watched until its end reply: it may say it could not connect.
    int control = control_.fd();
    for (;;) {
        // ceil keeps a remainder below 1 ms from becoming a zero wait; max stops a passed deadline
        // from going negative.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const WaitLimits limits {&abort_, int(std::max<std::int64_t>(left.count(), 0))};
        if (channel.binding) {
            if (socksAwaitBoundPeer(*channel.binding, login_.firewall, limits, control))
                return std::move(channel.binding->socket);
        } else {
            TcpSocket accepted = channel.listener.acceptFrom(server_, limits, control);
            if (accepted.valid())
                return accepted;
        }
        // The server spoke first: it could not connect, or says so before connecting.
        const FtpReply reply = readReply();
        sequence_.received(reply);
        // The server has sent everything, and the data still waits at the proxy or in our
        // listen queue: a proxy relays the server's connection later than the server's reply.
        if (reply.positiveCompletion()) {
            // After a completion reply nothing more comes on control, so only the data connection
            // is awaited until the deadline.
            control = -1;
            continue;
        }
        // A 1xx reply such as 150 only loops again. Any other reply ends the transfer state and
        // throws, including 3xx.
        if (!reply.positivePreliminary()) {
            transferRunning_ = false;
            throw FtpError(dataConnectionError, reply.text());
        }
    }
}

// Callers close or shut the data socket first: an upload's end of data is what lets the server
// send its end reply. Any end reply that is not 2xx makes the transfer incomplete.
void FtpSession::finishTransfer()
{
    sequence_.dataEnded();
    runSequence([this] { return sequence_.isTransferEnded(); });
    if (!endReply_.positiveCompletion())
        throw FtpError(incompleteTransferError, endReply_.text());
}

// The loop runs at most twice. After MLSD is refused as a transfer command, mlsd_ is cleared and
// LIST is tried. A second refusal is rethrown, because mlsd is then false. *usedMlsd is set only
// once a command was accepted.
std::string FtpSession::receiveListing(const TransferSettings& settings, bool allowMlsd, bool* usedMlsd)
{
    for (;;) {
        const bool mlsd = allowMlsd && mlsd_;
        DataChannel channel;
        setState(engineReceivingList);
        bool opened = false;
        try {
            opened = startTransfer(mlsd ? "MLSD" : "LIST", "", settings, channel);
        } catch (const FtpError& error) {
            // A server that announced MLSD and then refuses it still knows LIST.
            if (!mlsd || error.code() != serverRefusedError || !transferCommandRefused_)
                throw;
            mlsd_ = false;
            continue;
        }
        *usedMlsd = mlsd;
        std::string listing;
        // A transfer the server ended at once yields an empty listing, which parseListing receives
        // like any other.
        if (!opened)
            return listing;
        TcpSocket data = openData(channel);
        WatchedData watched(data, timeouts_.dataIdleMs, abort_);
        char* buffer = transferBuffer();
        while (const std::size_t got = watched.receive(buffer, transferBufferSize)) {
            listing.append(buffer, got);
            if (listing.size() > maxListingSize)
                throw FtpError(protocolError, "The folder listing is larger than 1 GiB.");
        }
        data.close();
        finishTransfer();
        return listing;
    }
}

// The mask is applied after parsing, and an empty mask keeps every entry. MLSD entries get a
// second pass for links.
std::vector<ListingEntry> FtpSession::listCurrent(const std::string& mask, const TransferSettings& settings,
                                                  bool allowMlsd)
{
    bool mlsd = false;
    const std::string listing = receiveListing(settings, allowMlsd, &mlsd);
    const ListingDay day = today();
    std::vector<ListingEntry> entries = parseListing(listing, mlsd, day);
    if (mlsd)
        learnLinks(entries, settings, day);
    if (!mask.empty())
        std::erase_if(entries, [&](const ListingEntry& entry) { return !matchesMask(entry.name, mask); });
    return entries;
}

// mlsdShowsLinks_ stays true once any MLSD listing has typed an entry as a link. Until then every
// MLSD listing costs a second, LIST transfer whose text markLinks uses. A refused LIST is logged
// and the MLSD entries are kept as they are.
void FtpSession::learnLinks(std::vector<ListingEntry>& mlsdEntries, const TransferSettings& settings, const ListingDay& day)
{
    // A server whose MLSD has shown a link as a link types its links itself.
    mlsdShowsLinks_ = mlsdShowsLinks_
        || std::any_of(mlsdEntries.begin(), mlsdEntries.end(), [](const ListingEntry& entry) { return entry.kind == entryLink; });
    if (mlsdShowsLinks_)
        return;
    std::string listing;
    try {
        bool mlsd = false;
        listing = receiveListing(settings, false, &mlsd);
    } catch (const FtpError& error) {
        if (error.code() != serverRefusedError)
            throw;
        host_.logLine("The server refused LIST: links may show as what they lead to.");
        return;
    }
    markLinks(mlsdEntries, listing, day);
}

std::vector<ListingEntry> FtpSession::folderItems(const std::string& mask, const TransferSettings& settings)
{
    requireConnection();
    return listCurrent(mask, settings);
}

// Entries are moved into the batches, since the vector is not used afterwards.
void FtpSession::listFolder(const std::string& mask, const TransferSettings& settings)
{
    requireConnection();
    std::vector<ListingEntry> entries = listCurrent(mask, settings);
    for (std::size_t from = 0; from < entries.size(); from += listingBatchSize) {
        const std::size_t to = std::min(entries.size(), from + listingBatchSize);
        host_.listingEntries(std::vector<ListingEntry>(std::make_move_iterator(entries.begin() + std::ptrdiff_t(from)),
                                                       std::make_move_iterator(entries.begin() + std::ptrdiff_t(to))));
    }
}

void FtpSession::downloadFile(const std::string& remote, std::int64_t offset, const std::filesystem::path& local,
                              const TransferSettings& settings)
{
    requireConnection();
    receiveFile(remote, offset, local, settings);
}

// The size is whatever parseSizeReply finds in the reply text.
std::optional<std::int64_t> FtpSession::remoteSize(const std::string& remote)
{
    const FtpReply reply = command("SIZE", remote);
    return parseSizeReply(reply.text());
}

void FtpSession::receiveFile(const std::string& remote, std::int64_t offset, const std::filesystem::path& local,
                             const TransferSettings& settings, std::optional<std::int64_t> knownSize, bool skipUnwritable)
{
    // Only where nothing is under way with the server: before the transfer, and after its end.
    const auto skippedFor = [&](const FtpError& error) {
        if (!skipUnwritable || error.code() != localFileError)
            return false;
        skip(absolutePath(remote), "", skippedUnwritable, "Skipped " + absolutePath(remote) + ": " + error.what());
        return true;
    };
    if (offset < 0)
        throw FtpError(localFileError, "The start offset is negative.");
    std::error_code error;
    // Only a download from zero asks, since a resume writes onto the existing file. The error_code
    // form makes a failing status check count as absent rather than throw.
    if (offset == 0 && std::filesystem::exists(local, error)) {
        // An empty answer is taken as an abort; false keeps the local file and records the skip.
        const auto replace = host_.replaceLocalFile(local.string());
        if (!replace)
            throw FtpError(abortedError, "The operation was aborted.");
        if (!*replace) {
            skip(remote, local.string(), skippedKeptLocalFile, "The local file " + local.string() + " was kept.");
            return;
        }
    }
    std::optional<LocalTarget> made;
    try {
        // The local target is made before any command, so a local failure leaves nothing under way
        // with the server.
        made.emplace(local, offset);
    } catch (const FtpError& error) {
        if (skippedFor(error))
            return;
        throw;
    }
    LocalTarget& target = *made;
    ensureType(settings.transferType);
    // In ASCII the server's byte count is not the one the line ends make, so only binary asks.
    const bool binary = settings.transferType == transferBinary;
    std::optional<std::int64_t> size = knownSize;
    if (!size && binary)
        size = remoteSize(remote);
    host_.receivingFile(remote);
    setState(engineReceiving);
    DataChannel channel;
    const bool opened = startTransfer("RETR", remote, settings, channel, offset);
    // The opening's figure is the freshest; after REST some servers give what is left instead,
    // so there it only shows progress.
    const std::optional<std::int64_t> announced = opened ? sizeFromOpening(openingReply_.text()) : std::nullopt;
    // The announced size replaces the SIZE figure only for a download from zero.
    if (announced && offset == 0)
        size = announced;
    // Progress total: with no size known and 1200 announced, total is 1200; with neither, 0.
    const std::int64_t total = size ? *size : announced.value_or(0);
    // done starts at the offset, so progress covers the whole file; received counts only this
    // transfer's bytes, which the completeness check needs.
    std::int64_t done = offset;
    std::int64_t received = 0;
    if (opened) {
        TcpSocket data = openData(channel);
        WatchedData watched(data, timeouts_.dataIdleMs, abort_);
        ProgressPacer pacer;
        const auto moved = [&](std::int64_t bytes) {
            received += bytes;
            done += bytes;
            if (pacer.due())
                host_.transferProgress(remote, local.string(), total, done);
        };
        if (binary) {
            // The bytes go from the socket into the file without passing through here.
            for (;;) {
                watched.throwIfAborted();
                // Writes at offset + received. The moved bytes feed both the idle watch and the
                // progress.
                const platform::net::DrainResult result = target.drainFrom(data.fd(), drain_, offset + received, drainBudget);
                watched.arrived(result.moved);
                moved(result.moved);
                if (result.stop == platform::net::DrainResult::Stop::PeerClosed)
                    break;
                if (result.stop == platform::net::DrainResult::Stop::SocketError)
                    throw FtpError(connectionLostError, std::string("The connection was lost: ") + std::strerror(result.error));
                // Other stop reasons, such as a spent budget, loop again so the abort signal is
                // checked.
                if (result.stop == platform::net::DrainResult::Stop::Empty)
                    watched.await();
            }
        } else {
            char* buffer = transferBuffer();
            std::string converted;
            AsciiDownConverter ascii;
            // Progress counts the bytes from the wire, not the converted bytes written.
            while (const std::size_t got = watched.receive(buffer, transferBufferSize)) {
                converted.clear();
                ascii.convert(std::string_view(buffer, got), converted);
                target.write(converted);
                moved(std::int64_t(got));
            }
            converted.clear();
            // Flushes whatever the converter still holds, such as a carriage return at the end of
            // the last piece.
            ascii.finish(converted);
            target.write(converted);
        }
        data.close();
        finishTransfer();
    }
    // A binary download must bring exactly the rest of the file; the temporary file goes then.
    if (binary && size && *size - offset != received)
        throw FtpError(incompleteTransferError, "The file has " + std::to_string(*size) + " bytes, but the server sent "
                                                    + std::to_string(received)
                                                    + (offset > 0 ? " from offset " + std::to_string(offset) : std::string())
                                                    + ".");
    // Reached only after the count check has passed: size 1000 from offset 400 needs exactly 600
    // received bytes.
    try {
        target.commit();
    } catch (const FtpError& error) {
        if (skippedFor(error))
            return;
        throw;
    }
    // The final report is always sent. With total unknown (0) and 800 bytes done, it reports 800
    // of 800.
    host_.transferProgress(remote, local.string(), std::max(total, done), done);
}

void FtpSession::uploadFile(const std::filesystem::path& local, std::int64_t offset, const std::string& remote,
                            bool append, const TransferSettings& settings)
{
    requireConnection();
    sendFile(local, offset, remote, append, settings);
}

// APPE is sent without REST, yet the file is read from the offset. A 1000-byte file with offset
// 300 appends its last 700 bytes. Offsets from 0 to the file's size are accepted; the size itself
// sends nothing.
void FtpSession::sendFile(const std::filesystem::path& local, std::int64_t offset, const std::string& remote,
                          bool append, const TransferSettings& settings)
{
    struct stat info {};
    const FileDescriptor file = openForSending(local, info);
    if (offset < 0 || offset > info.st_size)
        throw FtpError(localFileError, "Cannot send " + local.string() + " from offset " + std::to_string(offset) + ": it has "
                                           + std::to_string(info.st_size) + " bytes.");
    const std::int64_t total = info.st_size;
    ensureType(settings.transferType);
    host_.sendingFile(fileName(local));
    setState(engineSending);
    DataChannel channel;
    // For an upload, a transfer ended before its data connection is a fault rather than an empty
    // result.
    if (!startTransfer(append ? "APPE" : "STOR", remote, settings, channel, append ? 0 : offset))
        throw FtpError(protocolError, "The server ended the upload before it began: " + endReply_.text());
    TcpSocket data = openData(channel);
    std::int64_t position = offset;
    ProgressPacer pacer;
    if (::lseek(file.get(), offset, SEEK_SET) < 0)
        throw FtpError(localFileError, "Cannot read " + local.string() + ": " + std::strerror(errno));
    char* buffer = transferBuffer();
    std::string converted;
    AsciiUpConverter ascii;
    for (;;) {
        // Reads 64 KiB at a time even though the buffer is larger.
        const ssize_t got = ::read(file.get(), buffer, uploadChunkSize);
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw FtpError(localFileError, "Cannot read " + local.string() + ": " + std::strerror(errno));
        if (got == 0)
            break;
        if (settings.transferType == transferAscii) {
            converted.clear();
            ascii.convert(std::string_view(buffer, std::size_t(got)), converted);
            data.sendAll(converted, dataLimits());
        } else {
            data.sendAll(std::string_view(buffer, std::size_t(got)), dataLimits());
        }
        // position counts local file bytes, not the converted bytes sent.
        position += got;
        if (pacer.due())
            host_.transferProgress(local.string(), remote, total, position);
    }
    // Shutting the write side is the end of the file for the server, which then sends the end
    // reply that finishTransfer waits for.
    data.shutdownWrite();
    data.close();
    finishTransfer();
    host_.transferProgress(local.string(), remote, total, position);
}

void FtpSession::rawCommand(const std::string& text, const TransferSettings& settings)
{
    requireConnection();
    // Splits at the first space: "list -la" gives verb "list" and argument "-la". The verb is sent
    // in its own case, and only the comparison uses the upper-cased copy. Without a space the
    // argument is empty.
    const std::size_t space = text.find(' ');
    const std::string verb = text.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : text.substr(space + 1);
    std::string word = verb;
    for (char& c : word)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // These commands are refused locally, before anything reaches the server.
    if (word == "RETR" || word == "STOR" || word == "STOU" || word == "APPE" || word == "REST")
        throw FtpError(protocolError, word + " needs a local file: use the download and upload commands.");
    if (word == "LIST" || word == "NLST" || word == "MLSD") {
        // The listing is shown in the log, line by line.
        DataChannel channel;
        setState(engineReceivingList);
        if (!startTransfer(verb, argument, settings, channel))
            return;
        TcpSocket data = openData(channel);
        WatchedData watched(data, timeouts_.dataIdleMs, abort_);
        std::string pending;
        char* buffer = transferBuffer();
        while (const std::size_t got = watched.receive(buffer, transferBufferSize)) {
            pending.append(buffer, got);
            std::size_t newline;
            // Lines are split at LF with a trailing CR dropped. A line split across reads waits in
            // pending, and an unterminated last line is logged after the loop.
            while ((newline = pending.find('\n')) != std::string::npos) {
                std::string line = pending.substr(0, newline);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                host_.logLine(line);
                pending.erase(0, newline + 1);
            }
        }
        if (!pending.empty())
            host_.logLine(pending);
        data.close();
        finishTransfer();
        return;
    }
    if (word == "QUIT") {
        // QUIT goes through close() rather than being sent raw.
        close();
        return;
    }
    const FtpReply reply = command(verb, argument);
    // The type cache is dropped whatever the reply, since the server's type is no longer known.
    if (word == "TYPE")
        currentType_ = -1;
    if (reply.code >= 400)
        throw FtpError(serverRefusedError, reply.text());
    // The cached folder is refreshed only after a folder change the server did not refuse.
    if (word == "CWD" || word == "CDUP" || word == "XCWD" || word == "XCUP")
        refreshFolder();
}

} // namespace platform::ftpengine
