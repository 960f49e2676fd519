#pragma once

// The plan of an unfinished download kept beside its target, so that a download stopped in any
// way (pause, stop, crash, kill, power loss) resumes every segment where it was, and a file whose
// holes nobody knows is never taken for a prefix. Written atomically as the download goes,
// removed when it completes. The file is "." + the target's name + ".download-state" in the
// target's folder: hidden, and not one of the temporaries of an atomic save.

#include "engine/segments.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace engine {

struct ResumeState {
    qint64 size = 0;
    QByteArray validator;       // what the server's file was known by, when it named anything
    quint8 segmentCount = 0;    // 0 for one connection, else 2 to 6
    SegmentStarts starts{};
    SegmentPositions positions{};

    // The bytes before every write position are in a file of this length.
    bool coveredBy(qint64 fileLength) const;
};

QString resumeStatePath(const QString& target);

// What lies beside a target: no state, a state that cannot be used, or a usable one.
struct StoredResumeState {
    bool present = false;
    std::optional<ResumeState> state;
};
StoredResumeState loadResumeState(const QString& target);
bool saveResumeState(const QString& target, const ResumeState& state);
void removeResumeState(const QString& target);

QByteArray resumeStateText(const ResumeState& state);
// nullopt for anything that is not a whole, consistent plan.
std::optional<ResumeState> parseResumeState(QByteArrayView text);

} // namespace engine
