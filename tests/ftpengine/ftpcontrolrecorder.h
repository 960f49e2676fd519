/*
 * Records what an FtpControl emits and answers its question signals with scripted values, so a
 * test can drive it the way a client would. The constructor connects a lambda to each signal:
 * notifications append to the public lists or bump counters, while LocalFileExists, AccountNeeded
 * and PasswordRetry write replies into their reference arguments from replaceExisting, account and
 * passwordAnswers. A test sets those fields before the call that asks, reads the recorded fields
 * afterwards, and calls clear() between phases. The header also provides a data-row helper for
 * host and transfer mode, and the QVERIFY_FTP check macro.
 */
#pragma once

// Watches an FtpControl the way the FTP client does: records its events and answers its
// questions with scripted values.

#include "platform/ftpengine/ftpcontrol.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <functional>

struct RecordedEntry {
    QString name;
    QDateTime date;
    qint64 size = 0;
    int kind = 0;
};

struct RecordedSkip {
    QString first;
    QString second;
    int reason = 0;
};

class FtpControlRecorder {
public:
    explicit FtpControlRecorder(platform::ftpengine::FtpControl& control)
    {
        using platform::ftpengine::FtpControl;
        // These connections have no context object, so they last as long as the control and keep
        // using this recorder; the recorder must stay alive while the control can still emit.
        QObject::connect(&control, &FtpControl::LogLine, [this](const QString& line) { log << line; });
        // One signal can carry several items. batches counts signals and entries counts items, so
        // 1 signal with 3 items gives batches 1 and 3 entries.
        QObject::connect(&control, &FtpControl::ListingEntry, [this](const QList<platform::ftpengine::FtpFolderItem>& batch) {
            ++batches;
            for (const platform::ftpengine::FtpFolderItem& item : batch)
                entries.push_back({item.name, item.date, item.size, item.kind});
        });
        QObject::connect(&control, &FtpControl::TransferProgress,
                         [this](const QString&, const QString&, qint64 total, qint64 done, int percent) {
                             ++progressEvents;
                             lastTotal = total;
                             lastDone = done;
                             lastPercent = percent;
                             // Runs after the counters are updated, so a hook that reads lastDone
                             // or progressEvents sees this event.
                             if (onProgress)
                                 onProgress(done);
                         });
        QObject::connect(&control, &FtpControl::OperationResult, [this](std::uint32_t code) { results << code; });
        QObject::connect(&control, &FtpControl::Disconnected, [this] { ++disconnects; });
        QObject::connect(&control, &FtpControl::FileSkipped, [this](const QString& first, const QString& second, int reason) {
            skipped.push_back({first, second, reason});
        });
        QObject::connect(&control, &FtpControl::LocalFileExists, [this](const QString& name, int& answer) {
            existQuestions << name;
            // The reply is 1 when replaceExisting is set and 0 otherwise. Every asked name is
            // kept, even a repeated one.
            answer = replaceExisting ? 1 : 0;
        });
        QObject::connect(&control, &FtpControl::AccountNeeded, [this](QString& answer) {
            ++accountQuestions;
            answer = account;
        });
        QObject::connect(&control, &FtpControl::PasswordRetry, [this](QString& answer) {
            ++passwordQuestions;
            // Answers are handed out in queue order, one per question. Once the list is used up,
            // every further retry gets an empty string.
            answer = passwordAnswers.isEmpty() ? QString() : passwordAnswers.takeFirst();
        });
    }

    QStringList names() const
    {
        QStringList found;
        for (const RecordedEntry& entry : entries)
            found << entry.name;
        // Sorting makes comparisons independent of arrival order. Duplicate names are kept.
        found.sort();
        return found;
    }
    const RecordedEntry* entry(const QString& name) const
    {
        // Returns the first match. The pointer points into entries, so a later push_back or
        // clear() can leave it dangling.
        for (const RecordedEntry& e : entries)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    // Only the recorded output is reset. batches, the last progress values, disconnects, the
    // question counters and the scripted answers keep their values.
    void clear()
    {
        log.clear();
        entries.clear();
        skipped.clear();
        results.clear();
        progressEvents = 0;
    }

    QStringList log;
    std::vector<RecordedEntry> entries;
    int batches = 0;
    std::vector<RecordedSkip> skipped;
    QList<std::uint32_t> results;
    int progressEvents = 0;
    qint64 lastTotal = 0;
    qint64 lastDone = 0;
    int lastPercent = 0;
    int disconnects = 0;
    QStringList existQuestions;
    bool replaceExisting = true;
    int accountQuestions = 0;
    QString account;
    int passwordQuestions = 0;
    QStringList passwordAnswers;
    std::function<void(qint64)> onProgress;
};

// Data rows "host" and "passive": IPv4 and ::1, each passive and active.
inline void addHostAndModeRows()
{
    // QTest::addColumn only works inside a test's _data function, so this helper must be called
    // from one.
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("passive");
    QTest::newRow("IPv4 passive") << "127.0.0.1" << true;
    QTest::newRow("IPv4 active") << "127.0.0.1" << false;
    QTest::newRow("IPv6 passive") << "::1" << true;
    QTest::newRow("IPv6 active") << "::1" << false;
}

// Evaluates call once. On failure, the message shows the expression text, the code in hex and the
// description. Because QVERIFY2 returns from the current function, this macro is usable only in
// void functions.
#define QVERIFY_FTP(call)                                                                                      \
    do {                                                                                                       \
        const platform::ftpengine::FtpResult ftpResult_ = (call);                                              \
        QVERIFY2(ftpResult_.ok(), qPrintable(QStringLiteral("%1 failed: 0x%2 %3")                              \
                                                 .arg(QStringLiteral(#call))                                   \
                                                 .arg(ftpResult_.code, 0, 16)                                  \
                                                 .arg(ftpResult_.description)));                               \
    } while (false)
