#pragma once

// A person who takes their time: the first message box is held open while whileOpen runs, then
// answered. A box that opens while one is held is answered at once, and counted, so a test sees
// questions pile up. Input boxes are recorded and cancelled.

#include "platform/ui/prompter.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// Runs the event loop until done says so or ms have passed, as a modal box does: unlike
// QTest::qWait it deletes nothing whose deletion was asked for before, so a box opened inside a
// socket's signal finds the socket still there when it closes. Whether done said so.
inline bool runModalLoop(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    const QDeadlineTimer deadline(ms);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if ((done && done()) || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    return done && done();
}

class HeldPrompts : public platform::ui::PromptScript {
public:
    HeldPrompts(platform::ui::Answer answer, std::function<void()> whileOpen)
        : answer_(answer)
        , whileOpen_(std::move(whileOpen))
    {
    }

    const std::vector<Asked>& asked() const { return asked_; }
    // The most boxes that were open at one time.
    int mostOpen() const { return mostOpen_; }

private:
    platform::ui::Answer onMessageBox(Asked asked) override
    {
        asked_.push_back(std::move(asked));
        ++open_;
        mostOpen_ = std::max(mostOpen_, open_);
        if (open_ == 1 && whileOpen_)
            whileOpen_();
        --open_;
        return answer_;
    }
    std::optional<QString> onInputBox(Asked asked) override
    {
        asked_.push_back(std::move(asked));
        return std::nullopt;
    }

    platform::ui::Answer answer_;
    std::function<void()> whileOpen_;
    std::vector<Asked> asked_;
    int open_ = 0;
    int mostOpen_ = 0;
};
