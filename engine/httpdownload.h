#pragma once

// The HTTP side of a download as a plain class: the probe, the segment plan, the ranged
// connections that write into the target file, the checks of the 200 and 206 replies, the
// fall-back to one connection, the start over when the file changed on the server, the
// reconnect after a close, a silence or a trickle, and the resume state kept beside the target.
// What it shows, asks and reports goes through HttpDownloadHost: the download window in the
// program, a recorder in the tests.

#include "engine/connectionwatch.h"
#include "engine/downloadstate.h"
#include "engine/frontend.h"
#include "engine/httpreply.h"
#include "engine/httprequest.h"
#include "engine/reconnectrule.h"
#include "engine/resumecheckpoint.h"
#include "platform/net/eventsocket.h"

#include <QElapsedTimer>
#include <QObject>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct SegmentWrite;

class HttpDownloadHost {
public:
    virtual ~HttpDownloadHost() = default;

    // The probe connects (again): the time-out countdown runs from here.
    virtual void probeConnecting() = 0;
    // The probe request went out.
    virtual void probeSent() = 0;
    // A whole reply header came: the countdown stops.
    virtual void probeAnswered() = 0;
    // A status the download cannot go on with now (408, 429, 503, ...), by its status line.
    virtual void probeStatusUnusable(const QString& statusLine) = 0;
    // The size from the probe: record, size label and column, "Resume Supported".
    virtual void sizeKnown(qint64 size) = 0;
    // "Use segmented?" for a file this large; partialReply: the probe got a 206. Nothing when the
    // download no longer waits for the answer (it was stopped, failed or closed meanwhile).
    virtual std::optional<bool> askSegmented(bool partialReply) = 0;
    // The plan is made or changed to `segments` connections; the transfer runs, watched for stalls.
    virtual void planned(int segments) = 0;
    // A resume reconnects the segments of the plan; the transfer runs again.
    virtual void transferResumed() = 0;
    // A segment connection is up and asks for its bytes.
    virtual void segmentConnected() = 0;
    // Bytes of segment i were written.
    virtual void written(int segment) = 0;
    // Every byte is written (queued, never inside a socket's event).
    virtual void transferComplete() = 0;
    // Shown in the window and the row; the download goes on.
    virtual void showStatus(const QString& text) = 0;
    // The download ends with this status.
    virtual void failed(const QString& status) = 0;
    // The record now describes url, where a redirect led.
    virtual void redirected(const QString& url) = 0;
    // Too many redirects in the window's life: the download starts again from the record.
    virtual void restart() = 0;
    // A connection failed with a socket error (told once per download).
    virtual void connectionFailed(int number, const QString& description) = 0;
};

class HttpDownload : public QObject {
    Q_OBJECT
public:
    using SocketArray = std::array<std::unique_ptr<platform::net::EventSocket>, maxSegments>;
    // The resume state is written at most this often while bytes arrive. Each write flushes the
    // file first, whose write-back then competes with the download: a crash costs at most these
    // few seconds of bytes again.
    static constexpr qint64 checkpointIntervalMs = 5000;
    // A file that changes more often during one download is never caught whole.
    static constexpr int maxStartOvers = 3;

    HttpDownload(DownloadRecord& record, DownloadState& dl, HttpDownloadHost& host);
    ~HttpDownload() override;

    // A new download: the address followed and what was counted for the last one are dropped.
    void forget();
    // Returns once no resume state is being written, so that it can be removed for good.
    void settleResumeState() { checkpoints_.wait(); }
    // Probes the record's URL; logins are the saved site logins that redirects are parsed with.
    void start(std::vector<SavedLogin> logins);
    void ConnectProbe();
    // Every unfinished segment asks again from its write position, less the rollback; before
    // the size is known the probe asks again.
    void resume();
    // Closes every connection and drops the reconnects that wait (pause, stop, time-out, end);
    // the resume state then holds the positions reached.
    void closeConnections();
    // Writes the resume state as it stands, stopping nothing: for an end that cannot stop the
    // download in order.
    void writeResumeState() { checkpoint(true); }

    // Prepares file and segments after a 200 (Check_Create) or 206 (Check_Create1) probe reply
    // and connects the segments.
    void Check_Create(qint64 fSize);
    void Check_Create1(qint64 fSize);
    // The resume position of a one-connection download of an existing file without a state.
    void SetSegIndecies();

    // Bytes arrived on segment i's connection, however they were read: its read time-out and
    // rate are judged by them.
    void arrived(int i, qint64 bytes);

    bool reconnectPending(int segment) const { return links_[segment].reconnect.isPending(); }
    // The transfer runs on wsHTTP1: the probe was answered with a 206.
    bool onPartialReplies() const { return onPartialReplies_; }

    // The probe connection and the segment connections after a 200 and after a 206 probe reply.
    platform::net::EventSocket WSHead;
    SocketArray wsHTTP;
    SocketArray wsHTTP1;

private:
    // Receive state of one segment connection.
    struct Link {
        HttpHeaderReader header;
        qint64 requestedFirst = 0;
        ReconnectRule reconnect;
        ConnectionWatch watch;
        void reset();
    };

    HttpRoute route() const;
    void WSHead_Connect();
    void WSHead_DataArrival();
    void WSHead_Close();
    void WSHead_Error(int number, const QString& description);
    // The probe got no answer: said at once, asked again after the reconnect delay.
    void probeLost(const QString& status);
    void CheckHeadReply(const HttpReply& reply);
    void followRedirect(const QString& location);
    // Whether to split a file of fSize bytes, asked once per download; nothing when the download
    // no longer waits for the answer.
    std::optional<quint8> chooseSegmentCount(qint64 fSize);
    // What the state beside the target gives a resumed download: its plan; nothing (a file of
    // one connection from byte 0); a file that cannot be resumed and starts over; or a failure
    // already reported.
    enum class Restored { Plan, NoState, Unusable, Failed };
    Restored restorePlan(qint64 fSize);
    void connectPlan();
    // Writes the resume state, at most every checkpointIntervalMs unless forced.
    void checkpoint(bool force);

    void wireSegment(SocketArray& sockets, int i);
    SocketArray& transferSockets();
    void connectSegment(int i);
    void wsHTTP_Connect(SocketArray& sockets, int i);
    void wsHTTP_Close(SocketArray& sockets, int i);
    void wsHTTP_Error(SocketArray& sockets, int i, int number, const QString& description);
    // Body bytes of segment i from its connection into the file: the one way they get there.
    void receive(int i);
    // Judges the reply header of segment i; false when its body is not to be written.
    bool startReceiving(int i, const HttpReply& reply);
    // The reply comes from a file other than the one the download began with.
    bool fileChanged(const HttpReply& reply) const;
    // Both false once segment i wants no more bytes (complete, failed).
    bool writeSegment(int i, const char* data, qint64 size);
    bool segmentWritten(int i, const SegmentWrite& write);
    void finishSegment(int i);
    // Segment i's connection ended before its range did: asked again while the reconnect rule
    // allows, else the download fails with status.
    void segmentLost(int i, qint64 progress, const QString& status);
    void segmentStalled(int i, TransferWatch::Verdict verdict, qint64 windowBytes);
    void fallBackToOneConnection();
    // The file changed on the server: what was written goes and the download begins again.
    void startOver();
    // Every connection closes and the download ends with status.
    void fail(const QString& status);
    void completeWhenWhole();
    char* readBuffer();

    DownloadRecord& record_;
    DownloadState& dl_;
    HttpDownloadHost& host_;
    std::vector<SavedLogin> logins_;
    HttpHeaderReader probe_;
    QString currentUrl_;      // redirects resolve against it
    int redirects_ = 0;       // followed in this download
    bool onPartialReplies_ = false;
    std::array<Link, maxSegments> links_;
    ReconnectRule probeReconnect_;
    QElapsedTimer sinceSave_;
    ResumeCheckpoint checkpoints_;
    // Socket reads land here: one buffer, reused for every chunk.
    QByteArray buffer_;
    // Body bytes past a segment's reply header go from the kernel straight into the file.
    platform::net::SocketFileDrain drain_;
};

} // namespace engine
