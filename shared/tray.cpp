/*
 * Holds a notification icon's picture, tip and balloon text and passes them to a backend, which
 * reports presses back through pressed. Show adds, modifies or removes the icon depending on
 * visible_, so the backend sees modify and remove only after an add. Presses become
 * LeftClick/RightClick or MouseClick according to eventMode_. They are dropped while a handler
 * runs and for clickLock afterwards.
 */
#include "shared/tray.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

constexpr qsizetype tipCharacters = 127;
constexpr qsizetype balloonTitleCharacters = 63;
constexpr qsizetype balloonTextCharacters = 255;

} // namespace

Tray::Tray(QObject* parent) : Tray(platform::ui::makeSystemTrayBackend(), std::chrono::steady_clock::now, parent) {}

Tray::Tray(std::unique_ptr<platform::ui::TrayBackend> backend, Clock clock, QObject* parent)
    : QObject(parent), backend_(std::move(backend)),
      clock_(clock ? std::move(clock) : Clock(std::chrono::steady_clock::now))
{
    // The handler captures this, and the destructor clears it so the backend cannot call into a
    // destroyed Tray.
    backend_->setPressHandler([this](Qt::MouseButton button) { pressed(button); });
}

Tray::~Tray()
{
    backend_->setPressHandler({});
}

void Tray::Show(bool UpDateData)
{
    if (UpDateData) {
        if (visible_) {
            backend_->modify(iconData());
        } else {
            backend_->add(iconData());
            visible_ = true;
        }
    } else if (visible_) {
        backend_->remove();
        visible_ = false;
    }
}

void Tray::showBalloonoolTip(bool UpDateData)
{
    if (UpDateData)
        backend_->balloon(iconData(), balloonFields(toolTip_, balloonText_));
}

void Tray::setTrayImage(const QPixmap& picture)
{
    // A null pixmap clears the icon; any other picture is stretched to 32 x 32, ignoring its
    // aspect ratio.
    image_ = picture.isNull() ? QIcon() : QIcon(picture.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void Tray::setEventMode(qint32 mode)
{
    // Example: 5 is stored as 1, and -3 as 0.
    eventMode_ = qBound(0, mode, 1);
}

QString Tray::tipField(const QString& toolTip)
{
    if (toolTip.isEmpty())
        return {};
    // Example: "Zq" becomes " Zq ", while a 130-character tip pads to 132 and is cut to the
    // leading blank plus its first 126 characters.
    return (' ' + toolTip + ' ').left(tipCharacters);
}

platform::ui::TrayBalloon Tray::balloonFields(const QString& toolTip, const QString& balloonText)
{
    return {toolTip.left(balloonTitleCharacters), balloonText.left(balloonTextCharacters)};
}

void Tray::pressed(Qt::MouseButton button)
{
    // Presses of other buttons are ignored and set no lock.
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    // The lock covers the handler itself (a menu it shows) and a short time after it.
    if (handling_ || clock_() < lockedUntil_)
        return;
    handling_ = true;
    const QPointer<Tray> alive(this); // a handler may close the window that owns the icon
    const bool left = button == Qt::LeftButton;
    if (eventMode_ != 0)
        emit MouseClick(left ? 1 : 2);
    else if (left)
        emit LeftClick();
    else
        emit RightClick();
    // If a handler destroyed this Tray, no member is touched afterwards.
    if (!alive)
        return;
    handling_ = false;
    // The lock starts when the handler returns: a handler ending at time t drops presses until t
    // plus 15 ms.
    lockedUntil_ = clock_() + clickLock;
}

platform::ui::TrayIconData Tray::iconData() const
{
    return {image_, tipField(toolTip_)};
}

void hideToTray(QWidget& window, Tray& tray, bool trayAvailable)
{
    // An entry without a picture cannot be seen, let alone clicked.
    if (trayAvailable && !tray.TrayImage().isNull()) {
        // The icon is shown before the window hides, so the window can be reached again as soon as
        // it disappears.
        tray.Show(true);
        window.hide();
    } else {
        window.showMinimized();
    }
}
