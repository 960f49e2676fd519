#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace platform::ui {

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, a closed terminal) into a signal on the
// GUI thread, so the program can end in order instead of dying with unsaved state.
// One instance at a time.
class TerminationWatch : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

signals:
    void terminationRequested();

private:
    void drain();

    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::ui
