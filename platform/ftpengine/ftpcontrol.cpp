#include "platform/ftpengine/ftpcontrol.h"
#include "platform/ftpengine/ftpsession.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::ftpengine {

namespace {

// Each state change and failed call; on with QT_LOGGING_RULES="quenmar.ftpengine.debug=true".
Q_LOGGING_CATEGORY(lcFtpEngine, "quenmar.ftpengine", QtInfoMsg)

QString fromWire(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toWire(const QString& text)
{
    return text.toStdString();
}

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// What the GUI thread gets of the engine's entries, made on the worker thread.
QList<FtpFolderItem> toFolderItems(std::vector<ftpengine::ListingEntry>&& entries, ListingClock& clock)
{
    QList<FtpFolderItem> items;
    items.reserve(qsizetype(entries.size()));
    for (ftpengine::ListingEntry& entry : entries) {
        const auto seconds = clock.secondsSinceEpoch(entry.time);
        items.append({fromWire(entry.name), seconds ? QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC) : QDateTime(),
                      entry.size, entry.kind, fromWire(entry.linkTarget)});
    }
    return items;
}

// One call in progress, shared by its caller's stack frame and the completion event, so the
// frame never needs the control after its event loop returns.
struct PendingCall {
    // While the caller waits in it; gone once the caller has returned.
    QEventLoop* loop = nullptr;
    bool finished = false;
    FtpResult result;
    QList<FtpFolderItem> items;
};

// How long the GUI thread takes the engine's events in one go before the window's own events
// get their turn.
constexpr std::chrono::milliseconds deliveryBudget{20};

} // namespace

struct FtpControl::Impl final : SessionHost {
    explicit Impl(FtpControl& control) : q(control) { worker = std::thread([this] { workerLoop(); }); }

    ~Impl() override
    {
        session.prepareForShutdown();
        raiseAbort();
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join();
    }

    // Runs the operation on the worker and waits in a nested event loop. Returns the call,
    // which outlives the control should an event of the loop destroy it.
    // A call made after the shutdown began fails at once, unless it is allowed then (the goodbye).
    std::shared_ptr<PendingCall> run(int busyState, std::function<void(FtpSession&, PendingCall&)> operation,
                                     bool allowedInShutdown = false);
    void finish(const std::shared_ptr<PendingCall>& call, const CallOutcome& outcome);
    void workerLoop();
    void raiseAbort();
    // Runs the event on the GUI thread, in order with every other event of the call. Events
    // that pile up while the GUI thread is busy go over in one hand-over.
    void post(std::function<void()> event);
    void scheduleDelivery();   // with eventMutex held
    void deliverPending();
    template <typename T> std::optional<T> ask(std::function<T()> question);
    TransferSettings transferSettings() const { return {q.UsePassive, q.TransferType, std::nullopt}; }

    // SessionHost, called on the worker thread.
    void stateChanged(int engineState) override;
    void logLine(const std::string& line) override;
    void serverFolderChanged(const std::string& folder) override;
    void serverFolderUnknown(const std::string& why) override;
    void transferProgress(const std::string& first, const std::string& second, std::int64_t total, std::int64_t done) override;
    void listingEntries(std::vector<ftpengine::ListingEntry> entries) override;
    void receivingFile(const std::string& name) override;
    void sendingFile(const std::string& name) override;
    void scanningFolder(const std::string& name) override;
    void fileSkipped(const std::string& first, const std::string& second, std::uint32_t reason) override;
    void disconnected() override;
    std::optional<bool> replaceLocalFile(const std::string& path) override;
    std::optional<std::string> accountNeeded() override;
    std::optional<std::string> passwordRetry() override;

    FtpControl& q;
    AbortSignal abort;
    ListingClock clock;   // the worker's
    FtpSession session {*this, abort};

    // Worker hand-over: one job at a time.
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;
    bool stopping = false;
    std::thread worker;

    // Events on their way to the GUI thread.
    std::mutex eventMutex;
    std::deque<std::function<void()>> pendingEvents;
    bool deliveryScheduled = false;

    // Answers of the GUI thread to the worker's questions.
    std::mutex answerMutex;
    std::condition_variable answered;

    // GUI-thread state, written only by the events of the worker, in their order.
    int state = engineNotConnected;
    QString folder;
    QString folderUnknownWhy;
    bool busy = false;
    bool abortRequest = false;
    bool shuttingDown = false;
    // Callers waiting in their call's event loop.
    int waitingCallers = 0;
    std::shared_ptr<PendingCall> current;
};

void FtpControl::Impl::workerLoop()
{
    for (;;) {
        std::function<void()> next;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || job; });
            if (stopping)
                return;
            next = std::exchange(job, {});
        }
        next();
    }
}

void FtpControl::Impl::post(std::function<void()> event)
{
    std::lock_guard lock(eventMutex);
    pendingEvents.push_back(std::move(event));
    scheduleDelivery();
}

void FtpControl::Impl::scheduleDelivery()
{
    if (deliveryScheduled)
        return;
    deliveryScheduled = true;
    QMetaObject::invokeMethod(&q, [this] { deliverPending(); }, Qt::QueuedConnection);
}

void FtpControl::Impl::deliverPending()
{
    // A handler that deletes the control ends the delivery: nothing of it may be touched then.
    const QPointer<FtpControl> alive(&q);
    {
        std::lock_guard lock(eventMutex);
        deliveryScheduled = false;
    }
    QElapsedTimer spent;
    spent.start();
    // Past the budget the rest waits for the delivery that is already scheduled for it.
    while (!spent.hasExpired(deliveryBudget.count())) {
        std::function<void()> event;
        {
            std::lock_guard lock(eventMutex);
            if (pendingEvents.empty())
                return;
            event = std::move(pendingEvents.front());
            pendingEvents.pop_front();
            // Should the handler run a nested loop (a message box, a wait for the engine),
            // the events behind it still arrive there, in order.
            if (!pendingEvents.empty())
                scheduleDelivery();
        }
        event();
        if (!alive)
            return;
    }
}

void FtpControl::Impl::raiseAbort()
{
    {
        std::lock_guard lock(answerMutex);
        abort.raise();
    }
    answered.notify_all();
}

std::shared_ptr<PendingCall> FtpControl::Impl::run(int busyState, std::function<void(FtpSession&, PendingCall&)> operation,
                                                  bool allowedInShutdown)
{
    auto call = std::make_shared<PendingCall>();
    if (busy) {
        call->result = {busyError, QStringLiteral("Another operation is running.")};
        return call;
    }
    if (shuttingDown && !allowedInShutdown) {
        call->result = {abortedError, QStringLiteral("The program is ending.")};
        return call;
    }
    busy = true;
    abortRequest = false;
    abort.clear();
    QEventLoop loop;
    call->loop = &loop;
    current = call;
    {
        std::lock_guard lock(mutex);
        job = [this, call, busyState, operation = std::move(operation)] {
            const CallOutcome outcome = session.perform(busyState, [&] { operation(session, *call); });
            post([this, call, outcome] { finish(call, outcome); });
        };
    }
    wake.notify_all();
    // The window stays responsive; the call's events arrive through this loop.
    const QPointer<FtpControl> alive(&q);
    ++waitingCallers;
    loop.exec();
    call->loop = nullptr;
    // Destroyed by an event of the loop: its destructor has ended the call.
    if (!alive)
        return call;
    --waitingCallers;
    if (!call->finished) {
        // The application left every event loop: it is ending. The call is stopped, and its
        // completion, when it comes, finds no caller.
        raiseAbort();
        call->result = {abortedError, QStringLiteral("The program is ending.")};
    }
    return call;
}

void FtpControl::Impl::finish(const std::shared_ptr<PendingCall>& call, const CallOutcome& outcome)
{
    busy = false;
    current.reset();
    if (call->loop) {
        call->finished = true;
        call->result = {outcome.code, fromWire(outcome.description)};
        call->loop->quit();
    }
    if (outcome.code != 0)
        qCDebug(lcFtpEngine) << "call failed" << Qt::hex << outcome.code << call->result.description;
    emit q.OperationResult(outcome.code);
}

template <typename T> std::optional<T> FtpControl::Impl::ask(std::function<T()> question)
{
    auto answer = std::make_shared<std::optional<T>>();
    post([this, answer, question] {
        T value = question();
        {
            std::lock_guard lock(answerMutex);
            *answer = std::move(value);
        }
        answered.notify_all();
    });
    std::unique_lock lock(answerMutex);
    answered.wait(lock, [&] { return answer->has_value() || abort.raised(); });
    if (abort.raised())
        return std::nullopt;
    return *answer;
}

void FtpControl::Impl::stateChanged(int engineState)
{
    qCDebug(lcFtpEngine) << "state" << engineState;
    post([this, engineState] { state = engineState; });
}

void FtpControl::Impl::logLine(const std::string& line)
{
    post([this, text = fromWire(line)] { emit q.LogLine(text); });
}

void FtpControl::Impl::serverFolderChanged(const std::string& path)
{
    post([this, text = fromWire(path)] {
        folder = text;
        folderUnknownWhy.clear();
    });
}

void FtpControl::Impl::serverFolderUnknown(const std::string& why)
{
    post([this, text = fromWire(why)] {
        folder.clear();
        folderUnknownWhy = text;
    });
}

void FtpControl::Impl::transferProgress(const std::string& first, const std::string& second, std::int64_t total,
                                        std::int64_t done)
{
    post([this, first = fromWire(first), second = fromWire(second), total, done] {
        const int percent = total > 0 ? int(std::clamp<std::int64_t>(done * 100 / total, 0, 100)) : 0;
        emit q.TransferProgress(first, second, total, done, percent);
    });
}

void FtpControl::Impl::listingEntries(std::vector<ftpengine::ListingEntry> entries)
{
    post([this, items = toFolderItems(std::move(entries), clock)] { emit q.ListingEntry(items); });
}

void FtpControl::Impl::receivingFile(const std::string& name)
{
    post([this, name = fromWire(name)] { emit q.ReceivingFile(name); });
}

void FtpControl::Impl::sendingFile(const std::string& name)
{
    post([this, name = fromWire(name)] { emit q.SendingFile(name); });
}

void FtpControl::Impl::scanningFolder(const std::string& name)
{
    post([this, name = fromWire(name)] { emit q.ScanningFolder(name); });
}

void FtpControl::Impl::fileSkipped(const std::string& first, const std::string& second, std::uint32_t reason)
{
    post([this, first = fromWire(first), second = fromWire(second), reason] { emit q.FileSkipped(first, second, int(reason)); });
}

void FtpControl::Impl::disconnected()
{
    post([this] { emit q.Disconnected(); });
}

std::optional<bool> FtpControl::Impl::replaceLocalFile(const std::string& path)
{
    return ask<bool>([this, name = fromWire(path)] {
        int answer = 0;
        emit q.LocalFileExists(name, answer);
        return answer == 1;
    });
}

std::optional<std::string> FtpControl::Impl::accountNeeded()
{
    return ask<std::string>([this] {
        QString answer;
        emit q.AccountNeeded(answer);
        return toWire(answer);
    });
}

std::optional<std::string> FtpControl::Impl::passwordRetry()
{
    return ask<std::string>([this] {
        QString answer;
        emit q.PasswordRetry(answer);
        return toWire(answer);
    });
}

FtpControl::FtpControl(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(*this)) {}

FtpControl::~FtpControl()
{
    const std::shared_ptr<PendingCall> call = d->current;
    d.reset();
    // A call still waiting in its loop ends as aborted; its completion event died with us.
    if (call && call->loop) {
        call->finished = true;
        call->result = {abortedError, QStringLiteral("The FTP engine was closed during the operation.")};
        call->loop->quit();
    }
}

void FtpControl::shutDown()
{
    d->shuttingDown = true;
    d->session.prepareForShutdown();
    if (d->busy) {
        d->abortRequest = true;
        d->raiseAbort();
    }
}

bool FtpControl::callInProgress() const
{
    return d->busy || d->waitingCallers > 0;
}

QString FtpControl::ServerFolder() const
{
    return d->folder;
}

FtpResult FtpControl::ReadServerFolder(QString& folder) const
{
    folder = d->folder;
    if (!folder.isEmpty())
        return {};
    if (d->state == engineNotConnected)
        return {notConnectedError, QStringLiteral("Not connected to a server.")};
    if (!d->folderUnknownWhy.isEmpty())
        return {protocolError, d->folderUnknownWhy};
    return {protocolError, QStringLiteral("The server has not named its current folder.")};
}

int FtpControl::EngineState() const
{
    // Idle only once the call has returned its result.
    if (d->busy && (d->state == engineIdle || d->state == engineNotConnected))
        return engineBusy;
    return d->state;
}

void FtpControl::setAbortRequest(bool on)
{
    if (!d->busy)
        return;
    d->abortRequest = on;
    if (on)
        d->raiseAbort();
}

bool FtpControl::AbortRequest() const
{
    return d->abortRequest;
}

FtpResult FtpControl::OpenSession()
{
    LoginSettings settings;
    settings.host = toWire(HostAddress.trimmed());
    settings.port = HostPort;
    settings.user = toWire(LoginUser);
    settings.password = toWire(LoginPassword);
    settings.firewall = {FirewallKind, toWire(FirewallHost.trimmed()), FirewallPort, toWire(FirewallUser),
                         toWire(FirewallPassword)};
    const int timeoutMs = std::max(1, TimeoutSeconds) * 1000;
    settings.timeouts = {timeoutMs, timeoutMs, timeoutMs};
    return d->run(engineBusy, [settings](FtpSession& session, PendingCall&) { session.open(settings); })->result;
}

FtpResult FtpControl::CloseSession()
{
    return d->run(engineSendingCommand, [](FtpSession& session, PendingCall&) { session.close(); }, true)->result;
}

FtpResult FtpControl::ChangeFolder(const QString& path)
{
    return d->run(engineSendingCommand, [path = toWire(path)](FtpSession& session, PendingCall&) { session.changeFolder(path); })->result;
}

FtpResult FtpControl::GoToParentFolder()
{
    return d->run(engineSendingCommand, [](FtpSession& session, PendingCall&) { session.parentFolder(); })->result;
}

FtpResult FtpControl::MakeFolder(const QString& name)
{
    return d->run(engineSendingCommand, [name = toWire(name)](FtpSession& session, PendingCall&) { session.makeFolder(name); })->result;
}

FtpResult FtpControl::RemoveFolder(const QString& name)
{
    return d->run(engineSendingCommand, [name = toWire(name)](FtpSession& session, PendingCall&) { session.removeFolder(name); })->result;
}

FtpResult FtpControl::RemoveFile(const QString& name)
{
    return d->run(engineSendingCommand, [name = toWire(name)](FtpSession& session, PendingCall&) { session.removeFile(name); })->result;
}

FtpResult FtpControl::RenameItem(const QString& oldName, const QString& newName)
{
    return d->run(engineSendingCommand, [from = toWire(oldName), to = toWire(newName)](FtpSession& session, PendingCall&) {
        session.rename(from, to);
    })->result;
}

FtpResult FtpControl::SendRawCommand(const QString& text)
{
    return d->run(engineSendingCommand, [text = toWire(text), settings = d->transferSettings()](FtpSession& session, PendingCall&) {
        session.rawCommand(text, settings);
    })->result;
}

FtpResult FtpControl::FolderItems(const QString& mask, int, QList<FtpFolderItem>& items)
{
    ListingClock& clock = d->clock;
    const auto call = d->run(engineReceivingList, [mask = toWire(mask), settings = d->transferSettings(),
                                                   &clock](FtpSession& session, PendingCall& call) {
        call.items = toFolderItems(session.folderItems(mask, settings), clock);
    });
    // From the call's own copy: the control may be gone by now.
    items = std::move(call->items);
    return call->result;
}

FtpResult FtpControl::ListFolder(const QString& mask)
{
    return d->run(engineReceivingList, [mask = toWire(mask), settings = d->transferSettings()](FtpSession& session, PendingCall&) {
        session.listFolder(mask, settings);
    })->result;
}

FtpResult FtpControl::DownloadFile(const QString& remoteName, qint64 startOffset, const QString& localPath)
{
    return d->run(engineReceiving, [remote = toWire(remoteName), startOffset, local = ftpengine::localPath(localPath),
                                    settings = d->transferSettings()](FtpSession& session, PendingCall&) {
        session.downloadFile(remote, startOffset, local, settings);
    })->result;
}

FtpResult FtpControl::DownloadFolder(const QString& remoteMask, const QString& localFolder, bool recurse)
{
    return d->run(engineReceiving, [mask = toWire(remoteMask), local = localPath(localFolder), recurse,
                                    settings = d->transferSettings()](FtpSession& session, PendingCall&) {
        session.downloadFolder(mask, local, recurse, settings);
    })->result;
}

FtpResult FtpControl::UploadFile(const QString& localPath, qint64 startOffset, const QString& remoteName, bool append,
                                 std::optional<int> transferType)
{
    TransferSettings settings = d->transferSettings();
    settings.transferType = transferType.value_or(TransferType);
    return d->run(engineSending, [local = ftpengine::localPath(localPath), startOffset, remote = toWire(remoteName), append,
                                  settings](FtpSession& session, PendingCall&) {
        session.uploadFile(local, startOffset, remote, append, settings);
    })->result;
}

FtpResult FtpControl::UploadFolder(const QString& localMask, const QString& remoteName, bool createFolder, bool recurse,
                                   const std::optional<QStringList>& asciiExtensions)
{
    TransferSettings settings = d->transferSettings();
    if (asciiExtensions) {
        settings.asciiExtensions.emplace();
        for (const QString& extension : *asciiExtensions)
            settings.asciiExtensions->push_back(toWire(extension));
    }
    return d->run(engineSending, [mask = QFile::encodeName(localMask).toStdString(), remote = toWire(remoteName), createFolder,
                                  recurse, settings](FtpSession& session, PendingCall&) {
        session.uploadFolder(mask, remote, createFolder, recurse, settings);
    })->result;
}

} // namespace platform::ftpengine
