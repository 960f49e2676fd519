#pragma once

// The notification area as the tray controls use it: add, modify and remove one icon, show a
// balloon over it, and report presses on it. Tests put a recording backend in its place.

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

namespace platform::ui {

struct TrayIconData {
    QIcon icon;
    QString toolTip;
};

struct TrayBalloon {
    QString title;
    QString text;
};

class TrayBackend {
public:
    using PressHandler = std::function<void(Qt::MouseButton)>;

    virtual ~TrayBackend() = default;
    virtual void add(const TrayIconData& data) = 0;
    // Modify and balloon have no effect on an icon that is not in the notification area.
    virtual void modify(const TrayIconData& data) = 0;
    virtual void remove() = 0;
    virtual void balloon(const TrayIconData& data, const TrayBalloon& balloon) = 0;

    // Called with Qt::LeftButton or Qt::RightButton when the icon is pressed.
    void setPressHandler(PressHandler handler) { pressHandler_ = std::move(handler); }

protected:
    void pressed(Qt::MouseButton button)
    {
        if (pressHandler_)
            pressHandler_(button);
    }

private:
    PressHandler pressHandler_;
};

// The desktop's notification area (QSystemTrayIcon).
std::unique_ptr<TrayBackend> makeSystemTrayBackend();

// False where the desktop has no notification area; windows must then minimise, not hide.
bool trayAvailable();

} // namespace platform::ui
