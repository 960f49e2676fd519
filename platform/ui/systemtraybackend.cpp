/*
 * Implements TrayBackend on QSystemTrayIcon. The icon's visibility stands for whether it is in the
 * notification area. Activations become left or right presses.
 */
#include "platform/ui/traybackend.h"

#include <QSystemTrayIcon>

namespace platform::ui {

namespace {

class SystemTrayBackend final : public TrayBackend {
public:
    SystemTrayBackend()
    {
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only Trigger and Context count; double clicks, middle clicks and other reasons reach
            // no press handler.
            if (reason == QSystemTrayIcon::Trigger)
                pressed(Qt::LeftButton);
            else if (reason == QSystemTrayIcon::Context)
                pressed(Qt::RightButton);
        });
    }

    void add(const TrayIconData& data) override
    {
        set(data);
        icon_.show();
    }

    void modify(const TrayIconData& data) override
    {
        // An icon that is not shown is left as it is; a later add() sets whatever data it is given
        // then.
        if (icon_.isVisible())
            set(data);
    }

    void remove() override { icon_.hide(); }

    void balloon(const TrayIconData& data, const TrayBalloon& balloon) override
    {
        if (!icon_.isVisible())
            return;
        set(data);
        icon_.showMessage(balloon.title, balloon.text, QSystemTrayIcon::Information);
    }

private:
    void set(const TrayIconData& data)
    {
        icon_.setIcon(data.icon);
        icon_.setToolTip(data.toolTip);
    }

    QSystemTrayIcon icon_;
};

} // namespace

std::unique_ptr<TrayBackend> makeSystemTrayBackend()
{
    return std::make_unique<SystemTrayBackend>();
}

bool trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace platform::ui
