#pragma once

// Message boxes and input boxes. A person gets real dialogs; tests install ScriptedPrompts,
// which answers in their place and fails the test on a prompt nobody expected.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace platform::ui {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// Title empty -> the application title (QCoreApplication::applicationName()); defaultButton is
// the 0-based index among the buttons. Texts are shown as plain text, never as markup.
Answer messageBox(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
    const QString& title = {}, int defaultButton = 0, QWidget* parent = nullptr);

// How an input box shows what is typed: as it is, or as "*" for a password.
enum class Echo { Normal, Password };

// nullopt when cancelled.
std::optional<QString> inputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {},
    QWidget* parent = nullptr, Echo echo = Echo::Normal);

// An input box that a person sees as a window of the program's own: show gets the title as shown
// and returns the text, nullopt when cancelled. Scripts answer it like inputBox.
std::optional<QString> customInputBox(const QString& prompt, const QString& title, const QString& defaultText,
    const std::function<std::optional<QString>(const QString& shownTitle)>& show);

// The answers a box offers, in the order they are shown.
std::vector<Answer> answersOf(Buttons buttons);

// The answer of the default button; the first button when the index is out of range.
Answer defaultAnswer(Buttons buttons, int defaultButton);

// While an object lives no dialog is shown: queued answers are returned in order and every prompt
// is recorded. A prompt with no fitting answer queued (none left, an input where a button was
// queued, or a button the box does not have) is unexpected; it gets the default button or a
// cancelled input. The destructor fails the running test on unexpected prompts or unused answers.
// GUI thread only; objects nest, the innermost answers.
class ScriptedPrompts {
public:
    struct Asked {
        QString text;
        QString title; // as shown, the application title filled in
        Buttons buttons;
        Icon icon;
        bool isInput;
        int defaultButton;
        QString defaultText;
        Echo echo = Echo::Normal;
    };

    ScriptedPrompts();
    virtual ~ScriptedPrompts();
    ScriptedPrompts(const ScriptedPrompts&) = delete;
    ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

    void answer(Answer a);
    void input(std::optional<QString> text);

    const std::vector<Asked>& asked() const;

    // What would fail the test now (unexpected prompts, unused answers); taking them clears them,
    // for tests of the script itself.
    QStringList problems() const;
    QStringList takeProblems();

private:
    friend Answer messageBox(const QString&, Buttons, Icon, const QString&, int, QWidget*);
    friend std::optional<QString> inputBox(const QString&, const QString&, const QString&, QWidget*, Echo);
    friend std::optional<QString> customInputBox(const QString&, const QString&, const QString&,
        const std::function<std::optional<QString>(const QString&)>&);

    // The hook lives with the prompter; the rest of the class is only in the tests' library,
    // reached through the virtual calls, so the programs do not link the test framework.
    static ScriptedPrompts* active();
    static ScriptedPrompts* active_;
    virtual Answer onMessageBox(Asked asked);
    virtual std::optional<QString> onInputBox(Asked asked);

    using Reply = std::variant<Answer, std::optional<QString>>;

    std::deque<Reply> replies_;
    std::vector<Asked> asked_;
    QStringList unexpected_;
    ScriptedPrompts* previous_;
};

} // namespace platform::ui
