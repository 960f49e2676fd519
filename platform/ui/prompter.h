#pragma once

// Message boxes and input boxes. A person gets real dialogs; tests install a PromptScript,
// which answers in their place.

#include <QString>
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

// nullopt when cancelled.
std::optional<QString> inputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {},
    QWidget* parent = nullptr);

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
    };

    virtual ~PromptScript();
    PromptScript(const PromptScript&) = delete;
    PromptScript& operator=(const PromptScript&) = delete;

protected:
    PromptScript();

private:
    friend Answer messageBox(const QString&, Buttons, Icon, const QString&, int, QWidget*);
    friend std::optional<QString> inputBox(const QString&, const QString&, const QString&, QWidget*);

    virtual Answer onMessageBox(Asked asked) = 0;
    virtual std::optional<QString> onInputBox(Asked asked) = 0;

    static PromptScript* active_;
    PromptScript* previous_;
};

} // namespace platform::ui
