/*
 * Serves this program's published windows over a per-user local socket. publish starts a
 * QLocalServer with the first window, and unpublishing the last one stops it. Each accepted
 * connection from the same user gets its own FrameReader in readers_. Listing requests are
 * answered at once, while text requests go to deliveries_ and are carried out by deliverNext, one
 * per queued call; it yields to waiting connections, skips callers that have gone, and copes with
 * a handler that re-enters the event loop or destroys the server. ids_ maps the numbers handed to
 * callers back to widgets, and widgetOf lets through only published windows and their first
 * children.
 */
#include "platform/winbus/windowserver.h"

#include "platform/winbus/busfolder.h"
#include "platform/winbus/client.h"
#include "platform/winbus/socketio.h"

#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QWidget>

#include <algorithm>
#include <poll.h>
#include <unistd.h>

namespace platform::winbus {
namespace {

QWidget* firstChildOf(const QWidget& window)
{
    // Returns the first QWidget among the direct children, in child order; QObjects that are not
    // widgets are passed over.
    for (QObject* child : window.children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            return widget;
    }
    return nullptr;
}

} // namespace

WindowServer::WindowServer(QObject* parent) : QObject(parent) {}

WindowServer::~WindowServer()
{
    stopListening();
}

bool WindowServer::publish(QWidget& window)
{
    // Publishing a window twice keeps the first entry and its creation stamp.
    if (isPublished(window))
        return true;
    if (!server_ && !listen())
        return false;
    // The id comes from idOf, so a window keeps any number it already had as another window's
    // first child.
    published_.push_back({&window, idOf(&window), creationStamp()});
    return true;
}

void WindowServer::unpublish(QWidget& window)
{
    std::erase_if(published_, [&](const Published& entry) { return entry.window == &window; });
    // The socket lives only while at least one window is published.
    if (published_.empty())
        stopListening();
}

bool WindowServer::isPublished(const QWidget& window) const
{
    return std::any_of(published_.begin(), published_.end(),
                       [&](const Published& entry) { return entry.window == &window; });
}

QString WindowServer::endpoint() const
{
    return server_ ? server_->fullServerName() : QString();
}

bool WindowServer::listen()
{
    const auto folder = busFolder();
    if (!folder)
        return false;
    removeStaleEndpoints();
    auto server = std::make_unique<QLocalServer>();
    // Only this user may connect to the socket file.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The name is the process id plus 16 zero-padded hex digits of a random number, so two servers
    // in one program, or a reused pid, get distinct files.
    const QString name = QStringLiteral("%1-%2").arg(getpid()).arg(QRandomGenerator::system()->generate64(), 16, 16,
                                                                      QLatin1Char('0'));
    if (!server->listen(QString::fromStdString((*folder / name.toStdString()).string())))
        return false;
    // Connected only after listen succeeds; on failure the server is discarded and server_ stays
    // null.
    connect(server.get(), &QLocalServer::newConnection, this, &WindowServer::acceptConnections);
    server_ = std::move(server);
    return true;
}

void WindowServer::stopListening()
{
    if (!server_)
        return;
    server_->close();
    server_.reset();
    // Callers still waiting get no answer: they take it as not delivered.
    deliveries_.clear();
    // readers_ is emptied before any socket is aborted, so the disconnected handler, which erases
    // from readers_, never meets the map while it is being walked.
    std::vector<QLocalSocket*> open;
    for (const auto& entry : readers_)
        open.push_back(entry.first);
    readers_.clear();
    for (QLocalSocket* socket : open) {
        socket->abort();
        socket->deleteLater();
    }
}

void WindowServer::acceptConnections()
{
    // A text handled below may end the publishing (the program closing from a dialog).
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        // The folder is private already; a program of another user is refused all the same.
        if (!peerIsThisUser(int(socket->socketDescriptor()))) {
            // A refused socket is aborted and deleted later, and is never added to readers_.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The reader must exist before readyRead is connected, because readRequests ignores
        // sockets without one.
        readers_.emplace(socket, FrameReader{});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readers_.erase(socket);
            socket->deleteLater();
        });
        // Reads any bytes that arrived before the signals were connected.
        readRequests(socket);
    }
}

void WindowServer::readRequests(QLocalSocket* socket)
{
    const auto found = readers_.find(socket);
    // A socket missing from readers_ has already been let go by stopListening or has disconnected.
    if (found == readers_.end())
        return;
    FrameReader& reader = found->second;
    const QByteArray bytes = socket->readAll();
    reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    while (auto payload = reader.next()) {
        const auto request = decodePayload(*payload);
        // Listings need no handler, so they are answered even in the middle of a queue of texts.
        if (request && std::holds_alternative<ListWindowsRequest>(*request)) {
            answer(socket, windowList());
        } else if (const auto* setText = request ? std::get_if<SetTextRequest>(&*request) : nullptr) {
            // Only queued here; deliverNext sets the text later, which keeps arrival order across
            // callers.
            deliveries_.push_back({socket, setText->window, QString::fromStdString(setText->text)});
        } else {
            // Anything else, whether a reply type or a malformed payload, ends the connection.
            socket->abort();
            return;
        }
    }
    // next also stops at a broken stream; the connection is cut off here in that case.
    if (reader.broken()) {
        socket->abort();
        return;
    }
    // Queues delivery for any texts just added.
    scheduleDelivery();
}

void WindowServer::answer(QLocalSocket* socket, const Message& reply)
{
    // A reply that exceeds MaxPayloadSize is not sent at all; a window list never reaches that
    // bound.
    if (const auto frame = encodeFrame(reply)) {
        socket->write(frame->data(), qint64(frame->size()));
        socket->flush();
    }
}

WindowListReply WindowServer::windowList()
{
    WindowListReply reply;
    for (const Published& entry : published_) {
        // A window destroyed without unpublish leaves a null pointer and is left out of the list.
        if (!entry.window)
            continue;
        QWidget* child = firstChildOf(*entry.window);
        // The title goes out as UTF-8 and is cut when framed; 0 stands for no child widget.
        reply.windows.push_back(
            {entry.id, entry.created, entry.window->windowTitle().toStdString(), child ? idOf(child) : 0});
    }
    return reply;
}

void WindowServer::scheduleDelivery()
{
    // At most one deliverNext call is queued at a time.
    if (deliveryScheduled_ || deliveries_.empty())
        return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(this, &WindowServer::deliverNext, Qt::QueuedConnection);
}

bool WindowServer::callersWaitToConnect() const
{
    if (!server_)
        return false;
    pollfd listening{int(server_->socketDescriptor()), POLLIN, 0};
    // A zero-timeout poll: the listening socket is readable while a connection waits to be
    // accepted.
    return ::poll(&listening, 1, 0) > 0;
}

void WindowServer::deliverNext()
{
    // Cleared first, so any scheduleDelivery call from here on may queue the next round.
    deliveryScheduled_ = false;
    // A handler may wait in a dialog, running the event loop: texts that arrive meanwhile wait
    // until it has finished.
    if (delivering_)
        return;
    // The server takes in one connection per turn of the event loop: callers waiting to connect,
    // most of them only listing the windows, are let in before the next handler runs.
    if (callersWaitToConnect()) {
        scheduleDelivery();
        return;
    }
    // A caller that gave up has gone on by itself; handling its text now would do it twice.
    while (!deliveries_.empty()
           && (!deliveries_.front().caller || deliveries_.front().caller->state() != QLocalSocket::ConnectedState))
        deliveries_.pop_front();
    if (deliveries_.empty())
        return;
    Delivery delivery = std::move(deliveries_.front());
    deliveries_.pop_front();
    delivering_ = true;
    // The handler may destroy this server, so nothing is touched after it unless alive still
    // points here.
    const QPointer<WindowServer> alive(this);
    const SetTextStatus status = setText(delivery.target, delivery.text);
    // Returns at once when the handler has destroyed the server.
    if (!alive)
        return;
    delivering_ = false;
    // The caller may have disconnected while the handler ran; it then gets no reply.
    if (delivery.caller && delivery.caller->state() == QLocalSocket::ConnectedState)
        answer(delivery.caller, SetTextReply{status});
    // Queues the next text, which runs on a later turn of the event loop.
    scheduleDelivery();
}

SetTextStatus WindowServer::setText(std::uint32_t target, const QString& text)
{
    // NoSuchWindow also covers ids whose widget is dead or is neither a published window nor the
    // first child of one.
    QWidget* widget = widgetOf(target);
    if (!widget)
        return SetTextStatus::NoSuchWindow;
    const QMetaObject* meta = widget->metaObject();
    const int index = meta->indexOfProperty("text");
    // A widget without a writable text property has its window title set instead.
    if (index < 0 || !meta->property(index).isWritable()) {
        widget->setWindowTitle(text);
        return SetTextStatus::Handled;
    }
    // A text box cuts what is longer than it takes; refuse rather than lose the end.
    if (const auto* edit = qobject_cast<QLineEdit*>(widget); edit && text.size() > edit->maxLength())
        return SetTextStatus::Refused;
    // Written through the meta property, so the widget's own setter runs.
    meta->property(index).write(widget, text);
    return SetTextStatus::Handled;
}

std::uint32_t WindowServer::idOf(QWidget* widget)
{
    // Dead widgets are pruned on every call; their ids are not reused, because lastId_ only grows.
    std::erase_if(ids_, [](const auto& entry) { return entry.second.isNull(); });
    const auto found = std::find_if(ids_.begin(), ids_.end(), [&](const auto& entry) { return entry.second == widget; });
    if (found != ids_.end())
        return found->first;
    // Ids start at 1, so 0 stays free to mean no child.
    ids_.emplace_back(++lastId_, widget);
    return lastId_;
}

QWidget* WindowServer::widgetOf(std::uint32_t id) const
{
    const auto found = std::find_if(ids_.begin(), ids_.end(), [&](const auto& entry) { return entry.first == id; });
    // An entry whose widget has died yields null through the QPointer.
    QWidget* widget = found != ids_.end() ? found->second.data() : nullptr;
    if (!widget)
        return nullptr;
    // Only published windows and their first children take texts.
    const bool reachable = std::any_of(published_.begin(), published_.end(), [&](const Published& entry) {
        return entry.window && (entry.window == widget || firstChildOf(*entry.window) == widget);
    });
    return reachable ? widget : nullptr;
}

} // namespace platform::winbus
