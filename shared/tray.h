#pragma once

// Notification-area icon of a window: tip text, balloon, and left and right presses as events.

#include "platform/ui/traybackend.h"

#include <QIcon>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QPixmap;
class QWidget;

class Tray : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Presses within this time after the previous press's handler returned are dropped.
    static constexpr std::chrono::milliseconds clickLock{15};

    explicit Tray(QObject* parent = nullptr);
    // For tests: another notification area and clock (empty: the steady clock).
    Tray(std::unique_ptr<platform::ui::TrayBackend> backend, Clock clock = {}, QObject* parent = nullptr);
    ~Tray() override;

    // True adds the icon, or updates it when it is already shown; False removes a shown icon.
    void Show(bool UpDateData);
    // True shows TrayBalloonToolTip in a balloon titled with TrayToolTip.
    void showBalloonoolTip(bool UpDateData);

    // Changing the image or the tip shows at the next Show(true).
    QIcon TrayImage() const { return image_; }
    void setTrayImage(const QIcon& image) { image_ = image; }
    // A picture that is not an icon becomes a 32 x 32 icon.
    void setTrayImage(const QPixmap& picture);
    QString TrayToolTip() const { return toolTip_; }
    void setTrayToolTip(const QString& text) { toolTip_ = text; }
    QString TrayBalloonToolTip() const { return balloonText_; }
    void setTrayBalloonToolTip(const QString& text) { balloonText_ = text; }
    // 0: LeftClick and RightClick; 1: MouseClick. Stored clamped to 0..1.
    qint32 EventMode() const { return eventMode_; }
    void setEventMode(qint32 mode);
    bool IsVisible() const { return visible_; }

    // The tip as the notification area shows it: blank, text, blank; at most 127 characters.
    static QString tipField(const QString& toolTip);
    // Balloon title and text cut to 63 and 255 characters.
    static platform::ui::TrayBalloon balloonFields(const QString& toolTip, const QString& balloonText);

signals:
    void LeftClick();
    void RightClick();
    void MouseClick(qint32 Button);

private:
    void pressed(Qt::MouseButton button);
    platform::ui::TrayIconData iconData() const;

    std::unique_ptr<platform::ui::TrayBackend> backend_;
    Clock clock_;
    QIcon image_;
    QString toolTip_;
    QString balloonText_;
    qint32 eventMode_ = 0;
    bool visible_ = false;
    bool handling_ = false;
    std::chrono::steady_clock::time_point lockedUntil_{};
};

// Hides window to tray, or minimises it where the desktop has no notification area or the
// tray has no picture to show, so that the window can always be reached again.
void hideToTray(QWidget& window, Tray& tray, bool trayAvailable = platform::ui::trayAvailable());
