#pragma once

// Scripted answers for tests: queued answers are returned in order and every prompt is recorded.
// A prompt with no fitting answer queued (none left, an input where a button was queued, or a
// button the box does not have) is unexpected; it gets the default button or a cancelled input.
// The destructor fails the running test on unexpected prompts or unused answers.

#include "platform/ui/prompter.h"

#include <QStringList>
#include <deque>
#include <variant>

namespace platform::ui {

class ScriptedPrompts : public PromptScript {
public:
    ScriptedPrompts() = default;
    ~ScriptedPrompts() override;

    void answer(Answer a);
    void input(std::optional<QString> text);

    const std::vector<Asked>& asked() const;

    // What would fail the test now (unexpected prompts, unused answers); taking them clears them,
    // for tests of the script itself.
    QStringList problems() const;
    QStringList takeProblems();

private:
    Answer onMessageBox(Asked asked) override;
    std::optional<QString> onInputBox(Asked asked) override;

    using Reply = std::variant<Answer, std::optional<QString>>;

    std::deque<Reply> replies_;
    std::vector<Asked> asked_;
    QStringList unexpected_;
};

} // namespace platform::ui
