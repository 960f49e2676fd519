/*
 * Records tray requests into a Log the caller owns: each call's name is appended in order, and the
 * latest icon data replaces the one before. press() passes a button on to the inherited pressed().
 */
#pragma once

#include "platform/ui/traybackend.h"

#include <QStringList>

// Records what a tray control asks of the notification area; press() plays a press on the icon.
class RecordingTrayBackend : public platform::ui::TrayBackend {
public:
    struct Log {
        QStringList calls;
        platform::ui::TrayIconData last;
        platform::ui::TrayBalloon balloon;
    };

    explicit RecordingTrayBackend(Log& log) : log_(log) {}

    void add(const platform::ui::TrayIconData& data) override { record("add", data); }
    void modify(const platform::ui::TrayIconData& data) override { record("modify", data); }
    // Leaves last as it was, so a test still sees the icon that was removed.
    void remove() override { log_.calls << "remove"; }
    void balloon(const platform::ui::TrayIconData& data, const platform::ui::TrayBalloon& balloon) override
    {
        record("balloon", data);
        log_.balloon = balloon;
    }

    void press(Qt::MouseButton button) { pressed(button); }

private:
    void record(const QString& call, const platform::ui::TrayIconData& data)
    {
        log_.calls << call;
        log_.last = data;
    }

    // A reference: the Log must outlive this backend.
    Log& log_;
};
