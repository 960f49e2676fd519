#pragma once

// The receiving side of the window bus: publishes top-level windows of this program to the
// user's other programs, which can list them (title and first child, in creation order) and set
// the text of one. A text is set as if typed into the window, so its change handler runs; the
// caller is answered when that handler has finished. Texts are set one after another in arrival
// order, one per turn of the event loop, so listings and new callers are served between the
// handlers of a long line of texts; texts that arrive while a handler runs (it may wait in a
// dialog) wait until it has finished.

#include "platform/winbus/frames.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace platform::winbus {

class WindowServer : public QObject {
    Q_OBJECT
public:
    explicit WindowServer(QObject* parent = nullptr);
    ~WindowServer() override;

    // Listed under its live title with its first child widget. The socket is made with the first
    // window; false when the user's bus folder is not private or the socket cannot be made.
    bool publish(QWidget& window);
    // No longer listed nor reachable; with no window left the socket goes, and callers still
    // waiting are let go unanswered.
    void unpublish(QWidget& window);
    bool isPublished(const QWidget& window) const;

    // The socket file; empty while nothing is published.
    QString endpoint() const;
    // Texts waiting while a handler runs.
    std::size_t waitingDeliveries() const { return deliveries_.size(); }

private:
    struct Published {
        QPointer<QWidget> window;
        std::uint32_t id;
        std::uint64_t created;
    };
    struct Delivery {
        QPointer<QLocalSocket> caller;
        std::uint32_t target;
        QString text;
    };

    bool listen();
    void stopListening();
    void acceptConnections();
    void readRequests(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const Message& reply);
    WindowListReply windowList();
    void scheduleDelivery();
    void deliverNext();
    bool callersWaitToConnect() const;
    SetTextStatus setText(std::uint32_t target, const QString& text);
    std::uint32_t idOf(QWidget* widget);
    QWidget* widgetOf(std::uint32_t id) const;

    std::unique_ptr<QLocalServer> server_;
    std::vector<Published> published_;
    // Ids handed out for published windows and their first children.
    std::vector<std::pair<std::uint32_t, QPointer<QWidget>>> ids_;
    std::uint32_t lastId_ = 0;
    std::map<QLocalSocket*, FrameReader> readers_;
    std::deque<Delivery> deliveries_;
    bool delivering_ = false;
    bool deliveryScheduled_ = false;
};

} // namespace platform::winbus
