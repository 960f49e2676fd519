#pragma once

// Message boxes and input boxes. A person gets real dialogs; tests install a PromptScript,
// which answers in their place.

#include <QString>
#include <functional>
#include <optional>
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

// A stand-in for the person: while one lives no dialog is shown and it answers every prompt.
// Stand-ins nest; the innermost answers. GUI thread only. Tests use ScriptedPrompts
// (platform/ui/scriptedprompts.h), which lives apart so the programs do not link the test framework.
class PromptScript {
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

    virtual ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

protected:
    PromptScript();

private:
    friend Answer messageBox(const QString&, Buttons, Icon, const QString&, int, QWidget*);
    friend std::optional<QString> inputBox(const QString&, const QString&, const QString&, QWidget*, Echo);
    friend std::optional<QString> customInputBox(const QString&, const QString&, const QString&,
        const std::function<std::optional<QString>(const QString&)>&);

    virtual Answer onMessageBox(Asked asked) = 0;
    virtual std::optional<QString> onInputBox(Asked asked) = 0;

    static PromptScript* active_;
    PromptScript* previous_;
};

} // namespace platform::ui
