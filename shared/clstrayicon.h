#pragma once

// Puts a window's icon and caption into the notification area.

#include "platform/ui/traybackend.h"

#include <memory>

class QIcon;
class QString;
class QWidget;

class clsTrayIcon {
public:
    clsTrayIcon();
    explicit clsTrayIcon(std::unique_ptr<platform::ui::TrayBackend> backend);

    bool bRunningInTray() const { return running_; }
    // The window's icon, with its caption (at most 63 characters) as the tip.
    void ShowIcon(const QWidget& window);
    void RemoveIcon();
    // Both change only a shown icon.
    void ChangeIcon(const QIcon& icon);
    void ChangeToolTip(const QString& text);

private:
    std::unique_ptr<platform::ui::TrayBackend> backend_;
    platform::ui::TrayIconData data_;
    bool running_ = false;
};
