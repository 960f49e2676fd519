/*
 * Tracks the furthest progress any connection of a download has reached and counts the closes in a
 * row that brought nothing new. closed() stores the reconnect action and starts a single-shot
 * timer, or refuses once that count exceeds Retries. connected() and cancel() both drop any action
 * still waiting.
 */
#include "engine/reconnectrule.h"

#include "shared/modsettings.h"

#include <algorithm>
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
    furthest_ = std::max(furthest_, progress);
}

bool ReconnectRule::closed(qint64 progress, std::function<void()> reconnect)
{
    if (progress > furthest_) {
        furthest_ = progress;
        endsWithoutProgress_ = 0;
    } else if (++endsWithoutProgress_ > std::max<int>(Retries, 0)) {
        cancel();
        return false;
    }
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
    // -1 lets a first close at progress 0 count as progress.
    furthest_ = -1;
    endsWithoutProgress_ = 0;
}

} // namespace engine
