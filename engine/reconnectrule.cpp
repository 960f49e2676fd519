#include "engine/reconnectrule.h"

#include <utility>

namespace engine {

ReconnectRule::ReconnectRule()
{
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        // The action may schedule the next reconnect of this rule.
        const std::function<void()> reconnect = std::exchange(reconnect_, {});
        if (reconnect)
            reconnect();
    });
}

void ReconnectRule::connected(qint64 progress)
{
    cancel();
    progressAtConnect_ = progress;
}

bool ReconnectRule::closed(qint64 progress, std::function<void()> reconnect)
{
    if (progress > progressAtConnect_)
        closesWithoutProgress_ = 0;
    else if (++closesWithoutProgress_ >= maxClosesWithoutProgress)
        return false;
    reconnect_ = std::move(reconnect);
    timer_.start();
    return true;
}

void ReconnectRule::cancel()
{
    timer_.stop();
    reconnect_ = {};
}

void ReconnectRule::reset()
{
    cancel();
    progressAtConnect_ = 0;
    closesWithoutProgress_ = 0;
}

} // namespace engine
