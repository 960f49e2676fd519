#include "platform/paths/paths.h"
#include "platform/winbus/busfolder.h"
#include "platform/winbus/client.h"
#include "platform/winbus/frames.h"
#include "platform/winbus/socketio.h"
#include "platform/winbus/windowserver.h"
#include "tests/support/offthread.h"
#include "tests/support/testenvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace platform::winbus;
using platform::FileDescriptor;

namespace {

// A top-level window whose first child is a text box.
struct TextWindow {
    explicit TextWindow(const QString& title) : box(new QLineEdit(&window)) { window.setWindowTitle(title); }
    QWidget window;
    QLineEdit* box;
};

std::optional<WindowEntry> listed(const QString& title)
{
    const auto windows = callOffThread([] { return topLevelWindows(); });
    if (!windows)
        return std::nullopt;
    for (const WindowEntry& entry : *windows) {
        if (entry.window.title == title.toStdString())
            return entry;
    }
    return std::nullopt;
}

// A text window published and found the way callers find it.
struct PublishedReceiver {
    PublishedReceiver()
    {
        if (server.publish(receiver.window))
            entry = listed(QStringLiteral("receiver"));
    }
    WindowServer server;
    TextWindow receiver{QStringLiteral("receiver")};
    std::optional<WindowEntry> entry;
};

QStringList titles(const std::vector<WindowEntry>& windows)
{
    QStringList list;
    for (const WindowEntry& entry : windows)
        list << QString::fromStdString(entry.window.title);
    return list;
}

// A second user to act as a peer of another user: "nobody", or a throw-away system user when
// the machine has no "nobody".
std::optional<std::pair<uid_t, gid_t>> otherUser()
{
    const passwd* user = getpwnam("nobody");
    if (!user) {
        QProcess::execute("useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", "quenmar-peer"});
        user = getpwnam("quenmar-peer");
    }
    if (!user || user->pw_uid == geteuid())
        return std::nullopt;
    return std::pair{user->pw_uid, user->pw_gid};
}

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    std::memcpy(address.sun_path, bytes.constData(), std::min<std::size_t>(bytes.size(), sizeof address.sun_path - 1));
    return address;
}

// Callers' threads that a failing check leaves behind go on by themselves.
struct Callers {
    std::vector<std::thread> threads;
    ~Callers()
    {
        for (std::thread& thread : threads) {
            if (thread.joinable())
                thread.detach();
        }
    }
};

// What the handler and the callers' threads saw, in order.
struct SharedLog {
    std::mutex lock;
    QStringList lines;
    void note(const QString& line)
    {
        std::lock_guard guard(lock);
        lines << line;
    }
    QStringList snapshot()
    {
        std::lock_guard guard(lock);
        return lines;
    }
};

// Waits (bounded) for a child while this thread handles events; its exit status, -1 on timeout.
int waitForChild(pid_t child)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

} // namespace

class TestWinbus : public QObject {
    Q_OBJECT

private slots:
    void framesRoundTrip_data();
    void framesRoundTrip();
    void framesAreBounded();

    void listsWindowsOfAllProgramsInCreationOrder();
    void setTextAnswersWhenTheHandlerHasFinished();
    void textsArrivingDuringAHandlerWaitTheirTurn();
    void textsThatCannotBeDelivered();
    void aBrokenFrameClosesOnlyItsConnection();
    void socketsOfGoneProgramsAreRemoved();
    void aFullListenQueueIsWaitedFor();
    void aFolderOthersCanEnterIsNotUsed();
    void peersOfAnotherUserAreRefused();
};

void TestWinbus::framesRoundTrip_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("list request") << 0;
    QTest::newRow("window list") << 1;
    QTest::newRow("set text") << 2;
    QTest::newRow("set text reply") << 3;
}

void TestWinbus::framesRoundTrip()
{
    QFETCH(int, which);
    const std::vector<Message> messages = {
        ListWindowsRequest{},
        WindowListReply{{{1, 42, "TelvocRecieveMessage", 2}, {3, 43, "Ünïcode ✓", 0}}},
        SetTextRequest{7, "http://h/ä€😀.zip"},
        SetTextReply{SetTextStatus::Refused},
    };
    const auto frame = encodeFrame(messages[which]);
    QVERIFY(frame);
    // Arriving a byte at a time changes nothing.
    FrameReader reader;
    std::optional<std::string> payload;
    for (char byte : *frame) {
        QVERIFY(!payload);
        reader.append(std::string_view(&byte, 1));
        payload = reader.next();
    }
    QVERIFY(payload);
    QVERIFY(decodePayload(*payload) == messages[which]);
    // A payload with a byte more or less is no message.
    QVERIFY(!decodePayload(*payload + "x"));
    QVERIFY(!decodePayload(payload->substr(0, payload->size() - 1)) || payload->size() == 1);
}

void TestWinbus::framesAreBounded()
{
    QVERIFY(!encodeFrame(SetTextRequest{1, std::string(MaxPayloadSize, 'x')}));
    // Titles are cut on a character boundary, the list at its bound.
    WindowListReply many;
    for (std::size_t i = 0; i < MaxWindows + 5; ++i)
        many.windows.push_back({std::uint32_t(i + 1), i, std::string(MaxTitleSize - 1, 'a') + "é", 0});
    const auto frame = encodeFrame(many);
    QVERIFY(frame && frame->size() <= MaxPayloadSize + 4);
    const auto decoded = decodePayload(frame->substr(4));
    QVERIFY(decoded);
    const auto& windows = std::get<WindowListReply>(*decoded).windows;
    QCOMPARE(windows.size(), MaxWindows);
    QCOMPARE(windows[0].title, std::string(MaxTitleSize - 1, 'a'));

    // A frame announcing more than the bound breaks the stream for good.
    FrameReader reader;
    reader.append(std::string("\x00\x01\x00\x01", 4));
    QVERIFY(!reader.next());
    QVERIFY(reader.broken());
    reader.append(*encodeFrame(ListWindowsRequest{}));
    QVERIFY(!reader.next());
}

void TestWinbus::listsWindowsOfAllProgramsInCreationOrder()
{
    WindowServer first;
    WindowServer second;
    TextWindow a(QStringLiteral("alpha"));
    QWidget b;
    b.setWindowTitle(QStringLiteral("beta"));
    TextWindow c(QStringLiteral("gamma"));
    QVERIFY(first.publish(a.window));
    QVERIFY(second.publish(b));
    QVERIFY(first.publish(c.window));
    QVERIFY(first.endpoint() != second.endpoint());
    QVERIFY(isOwnSocket(first.endpoint().toStdString()));

    auto windows = callOffThread([] { return topLevelWindows(); });
    QVERIFY(windows);
    QCOMPARE(titles(*windows), QStringList({"alpha", "beta", "gamma"}));
    QVERIFY((*windows)[0].window.firstChild != 0);
    QCOMPARE((*windows)[1].window.firstChild, 0u);
    QCOMPARE((*windows)[1].endpoint.string(), second.endpoint().toStdString());

    // Titles are read when listed; an unpublished window is gone, and with it its socket.
    a.window.setWindowTitle(QStringLiteral("alpha 2"));
    second.unpublish(b);
    QVERIFY(!std::filesystem::exists(second.endpoint().toStdString()) || second.endpoint().isEmpty());
    windows = callOffThread([] { return topLevelWindows(); });
    QVERIFY(windows);
    QCOMPARE(titles(*windows), QStringList({"alpha 2", "gamma"}));
}

void TestWinbus::setTextAnswersWhenTheHandlerHasFinished()
{
    PublishedReceiver bus;
    QVERIFY(bus.entry);

    // The handler waits a while in an event loop of its own, as a dialog does.
    QStringList received;
    auto handlerDone = std::make_shared<std::atomic<bool>>(false);
    connect(bus.receiver.box, &QLineEdit::textChanged, this, [&](const QString& text) {
        if (text.isEmpty())
            return;
        received << text;
        QEventLoop dialog;
        QTimer::singleShot(300, &dialog, &QEventLoop::quit);
        dialog.exec();
        *handlerDone = true;
        bus.receiver.box->clear();
    });
    const std::string url = "http://h/ä€😀 x.zip";
    const auto delivered = callOffThread([=, endpoint = bus.entry->endpoint, child = bus.entry->window.firstChild] {
        const Delivery result = setWindowText(endpoint, child, url);
        return std::pair{result, handlerDone->load()};
    });
    QVERIFY(delivered);
    QCOMPARE(delivered->first, Delivery::Handled);
    QVERIFY2(delivered->second, "answered before the handler had finished");
    QCOMPARE(received, QStringList({QString::fromStdString(url)}));

    // The window itself takes a text as its title.
    const auto titled = callOffThread([endpoint = bus.entry->endpoint, window = bus.entry->window.window] {
        return setWindowText(endpoint, window, "renamed");
    });
    QCOMPARE(titled, std::optional(Delivery::Handled));
    QCOMPARE(bus.receiver.window.windowTitle(), QStringLiteral("renamed"));
}

void TestWinbus::textsArrivingDuringAHandlerWaitTheirTurn()
{
    PublishedReceiver bus;
    QVERIFY(bus.entry);

    auto log = std::make_shared<SharedLog>();
    Callers callers;
    auto send = [&, endpoint = bus.entry->endpoint, child = bus.entry->window.firstChild](std::string text) {
        callers.threads.emplace_back([log, endpoint, child, text] {
            const Delivery result = setWindowText(endpoint, child, text);
            log->note(QString("answered %1 %2").arg(QString::fromStdString(text)).arg(result == Delivery::Handled));
        });
    };
    int depth = 0;
    int deepest = 0;
    bool secondWaited = false;
    connect(bus.receiver.box, &QLineEdit::textChanged, this, [&](const QString& text) {
        if (text.isEmpty())
            return;
        deepest = std::max(deepest, ++depth);
        log->note("start " + text);
        // While the first handler waits, as in a dialog, the second text arrives.
        if (text == "first")
            send("second");
        QEventLoop dialog;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (text != "first" || bus.server.waitingDeliveries() == 1) {
                secondWaited = secondWaited || text == "first";
                dialog.quit();
            }
        });
        poll.start(10);
        QTimer::singleShot(10000, &dialog, &QEventLoop::quit);
        dialog.exec();
        log->note("end " + text);
        --depth;
        bus.receiver.box->clear();
    });

    send("first");
    QTRY_COMPARE_WITH_TIMEOUT(log->snapshot().size(), 6, 15000);
    for (std::thread& caller : callers.threads)
        caller.join();
    QVERIFY(secondWaited);
    QCOMPARE(deepest, 1);
    const QStringList lines = log->snapshot();
    QStringList handled = lines.filter(QRegularExpression("^(start|end) "));
    QCOMPARE(handled, QStringList({"start first", "end first", "start second", "end second"}));
    // Each caller is answered only once its own handler has ended.
    QVERIFY(lines.indexOf("answered first 1") > lines.indexOf("end first"));
    QVERIFY(lines.indexOf("answered second 1") > lines.indexOf("end second"));
}

void TestWinbus::textsThatCannotBeDelivered()
{
    PublishedReceiver bus;
    QVERIFY(bus.entry);
    bus.receiver.box->setMaxLength(10);
    QStringList received;
    connect(bus.receiver.box, &QLineEdit::textChanged, this, [&](const QString& text) { received << text; });
    const auto endpoint = bus.entry->endpoint;
    const auto child = bus.entry->window.firstChild;

    auto deliver = [&](std::uint32_t target, std::string text) {
        return callOffThread([=] { return setWindowText(endpoint, target, text); }).value_or(Delivery::Failed);
    };
    // Longer than the box takes: refused rather than cut.
    QCOMPARE(deliver(child, "http://h/a-long.zip"), Delivery::Refused);
    QCOMPARE(deliver(child, std::string(MaxTextSize + 1, 'x')), Delivery::Refused);
    QCOMPARE(deliver(child + 100, "x"), Delivery::NoSuchWindow);
    QVERIFY(received.isEmpty());

    // The receiver goes away while the handler runs: the caller hears no answer.
    bus.receiver.box->setMaxLength(1000);
    connect(bus.receiver.box, &QLineEdit::textChanged, this, [&] { bus.server.unpublish(bus.receiver.window); });
    QCOMPARE(deliver(child, "http://h/a.zip"), Delivery::Failed);
    QCOMPARE(received, QStringList({"http://h/a.zip"}));
    QCOMPARE(deliver(child, "again"), Delivery::Failed);
}

void TestWinbus::aBrokenFrameClosesOnlyItsConnection()
{
    PublishedReceiver bus;
    QVERIFY(bus.entry);
    const sockaddr_un address = addressOf(bus.server.endpoint());
    const auto reply = callOffThread([address] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return std::string("no connection");
        const char oversized[] = {0x7F, 0x00, 0x00, 0x00};
        send(fd, oversized, sizeof oversized, MSG_NOSIGNAL);
        pollfd entry{fd, POLLIN, 0};
        char byte = 0;
        const bool closed = poll(&entry, 1, 5000) == 1 && recv(fd, &byte, 1, 0) == 0;
        close(fd);
        return std::string(closed ? "closed" : "kept open");
    });
    QCOMPARE(reply, std::optional<std::string>("closed"));
    QVERIFY(listed(QStringLiteral("receiver")));
}

void TestWinbus::socketsOfGoneProgramsAreRemoved()
{
    const auto folder = busFolder();
    QVERIFY(folder);
    // A program that died leaves its socket file behind with nobody listening.
    const QString stale = QString::fromStdString((*folder / "99999-dead").string());
    const sockaddr_un address = addressOf(stale);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    close(fd);
    // A file that is not a socket is none of the bus's business.
    const auto other = *folder / "notes";
    QVERIFY(QFile(QString::fromStdString(other.string())).open(QIODevice::WriteOnly));

    QVERIFY(callOffThread([] { return topLevelWindows(); }));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(std::filesystem::exists(other));
    std::filesystem::remove(other);
}

// A program whose listen queue is full: a Unix socket's connect then fails at once and leaves the
// socket unconnected. The caller waits for room instead of taking it for a connection, and gives
// up at its deadline.
void TestWinbus::aFullListenQueueIsWaitedFor()
{
    const auto folder = busFolder();
    QVERIFY(folder);
    const auto endpoint = *folder / "busy-program";
    const sockaddr_un address = addressOf(QString::fromStdString(endpoint.string()));
    FileDescriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    QVERIFY(bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    const auto removeEndpoint = qScopeGuard([&] { std::filesystem::remove(endpoint); });
    QVERIFY(listen(listener.get(), 0) == 0);
    std::vector<FileDescriptor> queued;
    for (int i = 0; i < 16; ++i) {
        FileDescriptor caller(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (::connect(caller.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            break;
        queued.push_back(std::move(caller));
    }
    QVERIFY(!queued.empty() && queued.size() < 16);

    FileDescriptor connected(-1);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(connectEndpoint(endpoint, std::chrono::milliseconds(300), connected), ConnectResult::Failed);
    QVERIFY(clock.elapsed() >= 250);
    QVERIFY(!connected.valid());

    // The program takes one waiting caller a little later: the one that waits meanwhile gets in.
    std::thread accepting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        FileDescriptor taken(accept(listener.get(), nullptr, nullptr));
    });
    const ConnectResult result = connectEndpoint(endpoint, std::chrono::milliseconds(10000), connected);
    accepting.join();
    QCOMPARE(result, ConnectResult::Connected);
    QVERIFY(peerIsThisUser(connected.get()));
    QVERIFY(fcntl(connected.get(), F_GETFL) & O_NONBLOCK);
}

void TestWinbus::aFolderOthersCanEnterIsNotUsed()
{
    const auto folder = busFolder();
    QVERIFY(folder);
    QCOMPARE(chmod(folder->c_str(), 0755), 0);
    WindowServer server;
    QWidget window;
    QVERIFY(!server.publish(window));
    QVERIFY(!busFolder());
    QCOMPARE(chmod(folder->c_str(), 0700), 0);
    QVERIFY(server.publish(window));
}

void TestWinbus::peersOfAnotherUserAreRefused()
{
    if (geteuid() != 0)
        QSKIP("acting as a second user needs root (CI runs as root)");
    const auto user = otherUser();
    QVERIFY2(user, "no second user to act as");
    const auto [uid, gid] = *user;
    const auto folder = busFolder();
    QVERIFY(folder);

    // The server side: a program of another user that reaches the socket is refused.
    PublishedReceiver bus;
    QVERIFY(bus.entry);
    QStringList received;
    connect(bus.receiver.box, &QLineEdit::textChanged, this, [&](const QString& text) { received << text; });
    // Let the other user in past the folder and the socket's own permissions.
    QCOMPARE(chmod(folder->c_str(), 0711), 0);
    QCOMPARE(chmod(bus.entry->endpoint.c_str(), 0777), 0);
    // Reached from inside the folder: the folders above it stay closed to the other user.
    const sockaddr_un serverAddress = addressOf(QFileInfo(bus.server.endpoint()).fileName());
    const QByteArray folderPath = QByteArray::fromStdString(folder->string());
    const std::string request = *encodeFrame(SetTextRequest{bus.entry->window.firstChild, "http://h/a.zip"});
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folderPath.constData()) != 0 || setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(90);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&serverAddress), sizeof serverAddress) != 0)
            _exit(91);
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        pollfd wait{fd, POLLIN, 0};
        char byte = 0;
        if (poll(&wait, 1, 5000) != 1)
            _exit(92);
        // Closed unanswered (a reset, as the request was never read, or an end of stream).
        _exit(recv(fd, &byte, 1, 0) <= 0 ? 0 : 93);
    }
    QCOMPARE(waitForChild(child), 0);
    QVERIFY(received.isEmpty());

    // The client side: a socket that passes for ours but is served by another user's program.
    const QString foreign = QString::fromStdString((*folder / "foreign").string());
    const sockaddr_un foreignAddress = addressOf(QStringLiteral("foreign"));
    QCOMPARE(chmod(folder->c_str(), 0777), 0);
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    child = fork();
    if (child == 0) {
        close(ready[0]);
        if (chdir(folderPath.constData()) != 0 || setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            _exit(90);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&foreignAddress), sizeof foreignAddress) != 0
            || listen(listener, 4) != 0)
            _exit(91);
        const char go = 1;
        if (write(ready[1], &go, 1) != 1)
            _exit(92);
        // Whatever connects must send nothing: the request would reach another user.
        int got = 0;
        for (int i = 0; i < 2; ++i) {
            pollfd wait{listener, POLLIN, 0};
            if (poll(&wait, 1, 5000) != 1)
                break;
            const int peer = accept(listener, nullptr, nullptr);
            pollfd data{peer, POLLIN, 0};
            char byte = 0;
            if (poll(&data, 1, 1000) == 1 && recv(peer, &byte, 1, 0) > 0)
                ++got;
            close(peer);
        }
        _exit(got == 0 ? 0 : 93);
    }
    close(ready[1]);
    char go = 0;
    QCOMPARE(read(ready[0], &go, 1), ssize_t(1));
    close(ready[0]);
    QCOMPARE(chmod(folder->c_str(), 0700), 0);
    QCOMPARE(chown(foreign.toLocal8Bit().constData(), geteuid(), getegid()), 0);
    const auto delivered = callOffThread([foreign] { return setWindowText(foreign.toStdString(), 1, "http://h/a.zip"); });
    QCOMPARE(delivered, std::optional(Delivery::Refused));
    const auto windows = callOffThread([] { return topLevelWindows(); });
    QVERIFY(windows);
    QCOMPARE(titles(*windows), QStringList({"receiver"}));
    QCOMPARE(waitForChild(child), 0);
    QFile::remove(foreign);
}

QUENMAR_TEST_MAIN(TestWinbus)
#include "tst_winbus.moc"
