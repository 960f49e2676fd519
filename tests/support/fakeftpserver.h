/*
 * Each accepted control connection becomes a Session that turns commands into a queue of steps run
 * by a 1 ms timer. Replies, data chunks and hang-ups therefore leave in script order, and a step
 * can wait for a socket or a delay without blocking. The script lives on the server and every
 * session reads it. The dropped_, hungUp_ and stalled_ flags also live on the server, so each of
 * those faults happens once, on the first transfer of any session that reaches it. Tests read
 * commands and foreignConnectionsRefused once the client has run.
 */
#pragma once

// A scripted FTP server on 127.0.0.1 for what real servers do not do on demand: split and
// merged replies, refusals, 426, 226 before the data, a 227 naming another address, a data
// connection from a foreign address, silence. One file is served for any RETR.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct FakeFtpScript {
    // The bytes served for every RETR, starting at the session's REST offset.
    QByteArray file;
    QByteArray greeting = "220 Fake FTP ready.\r\n";
    // A reply that starts with 530 makes the session also hang up after it, as long as
    // closeAfter530 is set.
    QByteArray passReply = "230 Login successful.\r\n";
    QByteArray restReply;      // empty: "350 Restart position accepted (N)."
    QByteArray retrReply;      // empty: the transfer; else this reply instead
    QByteArray pasvAddress = "127,0,0,1";   // the address the 227 names
    QByteArray pasvReply;      // empty: "227 Entering Passive Mode (address,p1,p2)."
    bool sizeInOpening = true; // "(N bytes)" in the 150
    qint64 claimedSize = -1;   // the N of the 150 when it is not the file's size
    bool opening125 = false;   // 125 instead of 150
    bool silent = false;       // accepts and never says a word
    bool silentAfterLogin = false;   // logs in, then answers nothing more
    bool closeAfter530 = true;
    bool bytePerWrite = false; // every byte of every reply in a write of its own
    bool mergeReplies = false; // replies queued together go out in one write
    // The opening reply goes out after the first data chunk. With an empty file it goes out once
    // the data connection is open.
    bool dataBeforeOpening = false;
    bool endBeforeData = false;            // 226 goes out before the data
    bool foreignActiveConnectionFirst = false;
    bool hangUpMidTransfer = false;   // the first transfer loses its control connection, its data goes on
    qint64 dropAfter = -1;     // the first transfer ends after this many bytes...
    QByteArray dropReply = "426 Connection closed; transfer aborted.\r\n";   // ...with this reply
    qint64 stallAfter = -1;    // the first transfer sends this many bytes, then nothing on either connection
    // Data is queued in pieces of this many bytes, each piece a step of its own, and chunkDelayMs
    // spaces the pieces apart.
    int chunkSize = 64 * 1024;
    int chunkDelayMs = 0;
};

class FakeFtpServer : public QObject {
public:
    explicit FakeFtpServer(FakeFtpScript script) : script_(std::move(script))
    {
        server_.listen(QHostAddress::LocalHost);
        // Several connections may be pending at once, so the loop drains them all. sessions_ owns
        // every session until the server is destroyed.
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                sessions_.push_back(std::make_unique<Session>(*this, socket));
        });
    }

    QString url(const QString& path, const QString& credentials = {}) const
    {
        const QString login = credentials.isEmpty() ? QString() : credentials + u'@';
        return QStringLiteral("ftp://") + login + QStringLiteral("127.0.0.1:%1/").arg(server_.serverPort()) + path;
    }
    int sessionCount() const { return int(sessions_.size()); }
    // Stops listening: later connections are refused.
    void refuseNewConnections() { server_.close(); }
    // Every command line received, without CR LF.
    QStringList commands;
    // Active data connections that the client refused from the foreign address.
    int foreignConnectionsRefused = 0;
    FakeFtpScript script_;

private:
    class Session : public QObject {
    public:
        Session(FakeFtpServer& server, QTcpSocket* control) : server_(server), control_(control)
        {
            // Reparenting makes the control socket go away together with its session.
            control_->setParent(this);
            pump_.setInterval(1);
            QObject::connect(&pump_, &QTimer::timeout, this, [this] { runSteps(); });
            // A silent session neither greets nor reads commands, but it keeps the connection
            // open.
            if (script().silent)
                return;
            QObject::connect(control_, &QTcpSocket::readyRead, this, [this] { readCommands(); });
            reply(script().greeting);
        }

    private:
        // A step returns false while it has to wait; a yielding step ends the tick.
        struct Step {
            std::function<bool()> run;
            // A step that does not yield lets the next step run in the same timer tick; replies
            // use this when mergeReplies is set.
            bool yield = true;
        };

        const FakeFtpScript& script() const { return server_.script_; }

        void add(std::function<bool()> run, bool yield = true)
        {
            steps_.push_back({std::move(run), yield});
            // The timer runs only while steps are queued; runSteps stops it once the queue is
            // empty.
            pump_.start();
        }

        void reply(const QByteArray& text)
        {
            // Each byte gets its own yielding step, so bytes leave one tick apart.
            if (script().bytePerWrite) {
                for (char c : text)
                    add([this, c] { return write(QByteArray(1, c)); });
                return;
            }
            add([this, text] { return write(text); }, !script().mergeReplies);
        }

        bool write(const QByteArray& bytes)
        {
            if (control_->state() == QAbstractSocket::ConnectedState)
                control_->write(bytes);
            // A write to a closed control connection is skipped but still counts as done, so a
            // hung-up client never blocks the queue.
            return true;
        }

        void runSteps()
        {
            while (!steps_.empty()) {
                Step& step = steps_.front();
                // A step that returns false stays at the front and is retried on the next tick,
                // holding back every step behind it.
                if (!step.run())
                    return;
                // yield is copied before pop_front because popping destroys the step that the
                // reference points to.
                const bool yield = step.yield;
                steps_.pop_front();
                if (yield)
                    return;
            }
            pump_.stop();
        }

        void readCommands()
        {
            while (control_->canReadLine()) {
                // A line without its newline stays buffered until the rest arrives; trimmed()
                // strips the CR LF.
                const QByteArray line = control_->readLine().trimmed();
                server_.commands << QString::fromUtf8(line);
                command(line);
            }
        }

        void command(const QByteArray& line)
        {
            const qsizetype blank = line.indexOf(' ');
            const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
            const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
            // Once this is set, only USER and PASS get answers; every other command is recorded
            // but gets no reply.
            if (script().silentAfterLogin && verb != "USER" && verb != "PASS")
                return;
            if (verb == "USER") {
                reply("331 Please specify the password.\r\n");
            } else if (verb == "PASS") {
                reply(script().passReply);
                if (script().passReply.startsWith("530") && script().closeAfter530)
                    add([this] {
                        control_->disconnectFromHost();
                        return true;
                    });
            } else if (verb == "TYPE") {
                reply("200 Switching to Binary mode.\r\n");
            } else if (verb == "PASV") {
                // Each PASV replaces any earlier listener. The port is split into p1 = port >> 8
                // and p2 = port & 0xff, so port 50000 is named as 195,80.
                passive_ = std::make_unique<QTcpServer>();
                passive_->listen(QHostAddress::LocalHost);
                const quint16 port = passive_->serverPort();
                reply(script().pasvReply.isEmpty()
                        ? "227 Entering Passive Mode (" + script().pasvAddress + ',' + QByteArray::number(port >> 8)
                            + ',' + QByteArray::number(port & 0xff) + ").\r\n"
                        : script().pasvReply);
            } else if (verb == "PORT") {
                // The argument is read as h1,h2,h3,h4,p1,p2, and the port is p1 * 256 + p2, so
                // 195,80 gives 50000.
                const QList<QByteArray> n = argument.split(',');
                activeAddress_ = QHostAddress(QString::fromLatin1(n[0] + '.' + n[1] + '.' + n[2] + '.' + n[3]));
                activePort_ = quint16(n[4].toInt() * 256 + n[5].toInt());
                // With no passive listener, openData connects out to the PORT address instead.
                passive_.reset();
                reply("200 PORT command successful.\r\n");
            } else if (verb == "REST") {
                offset_ = argument.toLongLong();
                reply(script().restReply.isEmpty() ? "350 Restart position accepted (" + argument + ").\r\n"
                                                   : script().restReply);
                // A scripted restReply refuses the restart, so the offset goes back to 0 and the
                // whole file is sent.
                if (!script().restReply.isEmpty())
                    offset_ = 0;
            } else if (verb == "RETR") {
                if (!script().retrReply.isEmpty())
                    reply(script().retrReply);
                else
                    transfer();
            } else {
                reply("502 Command not implemented.\r\n");
            }
        }

        QByteArray opening() const
        {
            QByteArray text = script().opening125 ? "125 Data connection already open; transfer starting."
                                                  : "150 Opening BINARY mode data connection for file";
            if (script().sizeInOpening)
                text += " ("
                    + QByteArray::number(script().claimedSize >= 0 ? script().claimedSize : script().file.size())
                    + " bytes)";
            return text + ".\r\n";
        }

        // Queues the whole transfer at once, in order: open data, opening reply, chunks from
        // offset_, close data, then 226 or the drop reply. The step queue keeps them in that
        // order.
        void transfer()
        {
            add([this] { return openData(); });
            if (!script().dataBeforeOpening)
                reply(opening());
            if (script().endBeforeData)
                reply("226 Transfer complete.\r\n");
            qint64 end = script().file.size();
            // dropAfter and stallAfter count from the REST offset: with offset 100 and dropAfter
            // 50, the data ends before file byte 150.
            const bool drop = script().dropAfter >= 0 && !server_.dropped_;
            if (drop) {
                server_.dropped_ = true;
                end = std::min(end, offset_ + script().dropAfter);
            }
            const bool stall = script().stallAfter >= 0 && !server_.stalled_;
            if (stall) {
                server_.stalled_ = true;
                end = std::min(end, offset_ + script().stallAfter);
            }
            bool first = true;
            // A 150000-byte file with 65536-byte chunks is queued as 65536, 65536 and 18928 bytes.
            for (qint64 at = offset_; at < end; at += script().chunkSize) {
                const QByteArray chunk = script().file.mid(at, std::min<qint64>(script().chunkSize, end - at));
                add([this, chunk] { return sendData(chunk); });
                if (first && script().dataBeforeOpening)
                    reply(opening());
                // The hang-up is queued right after the first chunk, so later chunks still go out
                // on the data connection.
                if (first && script().hangUpMidTransfer && !server_.hungUp_) {
                    server_.hungUp_ = true;
                    add([this] {
                        control_->disconnectFromHost();
                        return true;
                    });
                }
                first = false;
            }
            if (first && script().dataBeforeOpening)
                reply(opening());
            // This step never finishes, so the queue freezes and nothing more is sent on either
            // connection.
            if (stall)
                add([] { return false; });
            // Asks the data connection to close, then holds the final reply until its buffer is
            // flushed or it is gone, so the 226 cannot overtake the data.
            add([this] {
                if (data_)
                    data_->disconnectFromHost();
                return !data_ || data_->state() == QAbstractSocket::UnconnectedState
                    || data_->bytesToWrite() == 0;
            });
            if (drop)
                reply(script().dropReply);
            else if (!script().endBeforeData)
                reply("226 Transfer complete.\r\n");
        }

        bool sendData(const QByteArray& chunk)
        {
            // Returns false until chunkDelayMs has passed since the last chunk. The first chunk
            // also waits one delay, because the clock starts on its first try.
            if (script().chunkDelayMs > 0) {
                if (!sinceChunk_.isValid())
                    sinceChunk_.start();
                if (sinceChunk_.elapsed() < script().chunkDelayMs)
                    return false;
                sinceChunk_.restart();
            }
            // A chunk meant for a data connection that is missing or not connected is dropped, not
            // retried.
            if (data_ && data_->state() == QAbstractSocket::ConnectedState)
                data_->write(chunk);
            return true;
        }

        // Waits for the client's passive connection, or connects to its PORT address.
        bool openData()
        {
            // Once a data socket exists, the step only waits for it to reach the connected state.
            if (data_)
                return data_->state() == QAbstractSocket::ConnectedState;
            if (passive_) {
                if (QTcpSocket* socket = passive_->nextPendingConnection()) {
                    data_ = socket;
                    data_->setParent(this);
                    return true;
                }
                return false;
            }
            // The step waits until the client drops the foreign connection. The disconnected
            // handler then counts the refusal and lets the real connection go ahead.
            if (script().foreignActiveConnectionFirst && !foreignTried_) {
                if (!foreign_) {
                    foreign_ = new QTcpSocket(this);
                    foreign_->bind(QHostAddress(QStringLiteral("127.0.0.2")));
                    foreign_->connectToHost(activeAddress_, activePort_);
                    QObject::connect(foreign_, &QTcpSocket::disconnected, this, [this] {
                        ++server_.foreignConnectionsRefused;
                        foreignTried_ = true;
                    });
                }
                return false;
            }
            // Starts the outgoing connect and returns false; on a later tick the first branch sees
            // it connected and the step ends.
            data_ = new QTcpSocket(this);
            data_->connectToHost(activeAddress_, activePort_);
            return false;
        }

        FakeFtpServer& server_;
        QTcpSocket* control_;
        QTimer pump_;
        std::deque<Step> steps_;
        std::unique_ptr<QTcpServer> passive_;
        QPointer<QTcpSocket> data_;
        QPointer<QTcpSocket> foreign_;
        bool foreignTried_ = false;
        QHostAddress activeAddress_;
        quint16 activePort_ = 0;
        // Set by REST and used by every later RETR in this session; no transfer resets it.
        qint64 offset_ = 0;
        QElapsedTimer sinceChunk_;
    };

    QTcpServer server_;
    std::vector<std::unique_ptr<Session>> sessions_;
    bool dropped_ = false;
    bool hungUp_ = false;
    bool stalled_ = false;
};
