/*
 * Keeps one notification-area icon through a backend: ShowIcon takes the window's icon and
 * shortened caption, and the change methods update the stored data and resend it whole through
 * modify, only between ShowIcon and RemoveIcon.
 */
#include "shared/clstrayicon.h"

#include <QWidget>

namespace {

constexpr qsizetype tipCharacters = 63;

} // namespace

clsTrayIcon::clsTrayIcon() : clsTrayIcon(platform::ui::makeSystemTrayBackend()) {}

clsTrayIcon::clsTrayIcon(std::unique_ptr<platform::ui::TrayBackend> backend) : backend_(std::move(backend)) {}

void clsTrayIcon::ShowIcon(const QWidget& window)
{
    data_ = {window.windowIcon(), window.windowTitle().left(tipCharacters)};
    backend_->add(data_);
    running_ = true;
}

void clsTrayIcon::RemoveIcon()
{
    backend_->remove();
    running_ = false;
}

void clsTrayIcon::ChangeIcon(const QIcon& icon)
{
    if (!running_)
        return;
    data_.icon = icon;
    backend_->modify(data_);
}

void clsTrayIcon::ChangeToolTip(const QString& text)
{
    if (!running_)
        return;
    data_.toolTip = text.left(tipCharacters);
    backend_->modify(data_);
}
