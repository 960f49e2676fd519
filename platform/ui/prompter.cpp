/*
 * Puts up message and input prompts. messageBox, inputBox and customInputBox first replace an
 * empty title with the application name, then hand the prompt to the innermost live
 * ScriptedPrompts if there is one, and otherwise show a real dialog. answersOf fixes which buttons
 * a box has and in what order, and defaultAnswer picks its default, for both the script and the
 * real box. Real boxes map Answer to QMessageBox standard buttons and map the result back.
 */
#include "platform/ui/prompter.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace platform::ui {
namespace {

QString shownTitle(const QString& title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QMessageBox::StandardButton standardButton(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoButton;
}

QMessageBox::Icon messageIcon(Icon icon)
{
    switch (icon) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Answer showMessageBox(const QString& text, Buttons buttons, Icon icon, const QString& title, int defaultButton,
    QWidget* parent)
{
    // Starts with no buttons and adds them in answersOf order, so the box offers exactly those
    // buttons.
    QMessageBox box(messageIcon(icon), title, text, QMessageBox::NoButton, parent);
    // Texts carry server replies, paths and URLs; never let them render as markup.
    box.setTextFormat(Qt::PlainText);
    for (Answer answer : answersOf(buttons))
        box.addButton(standardButton(answer));
    box.setDefaultButton(standardButton(defaultAnswer(buttons, defaultButton)));
    // exec() returns the standard button that was clicked, which is matched back against each
    // offered answer.
    const int result = box.exec();
    for (Answer answer : answersOf(buttons)) {
        if (result == standardButton(answer))
            return answer;
    }
    // Closed without a button: the last one is the cancelling one where there is one.
    return answersOf(buttons).back();
}

std::optional<QString> showInputBox(const QString& prompt, const QString& title, const QString& defaultText,
    QWidget* parent, Echo echo)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(echo == Echo::Password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    // Runs after setLabelText, so the prompt's label already exists and is switched to plain text
    // too.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Rejecting or closing the dialog gives nullopt; accepting with an empty field gives an empty
    // string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

std::vector<Answer> answersOf(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    case Buttons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    }
    return {Answer::Ok};
}

Answer defaultAnswer(Buttons buttons, int defaultButton)
{
    const auto answers = answersOf(buttons);
    const bool inRange = defaultButton >= 0 && defaultButton < static_cast<int>(answers.size());
    // For example, YesNoCancel with 2 gives Cancel, while 3 or -1 falls back to Yes.
    return answers[inRange ? static_cast<std::size_t>(defaultButton) : 0];
}

// The innermost live script; set and restored by ScriptedPrompts itself.
ScriptedPrompts* ScriptedPrompts::active_ = nullptr;

ScriptedPrompts* ScriptedPrompts::active()
{
    return active_;
}

Answer messageBox(const QString& text, Buttons buttons, Icon icon, const QString& title, int defaultButton,
    QWidget* parent)
{
    const QString shown = shownTitle(title);
    if (ScriptedPrompts* script = ScriptedPrompts::active())
        return script->onMessageBox({text, shown, buttons, icon, false, defaultButton, {}});
    return showMessageBox(text, buttons, icon, shown, defaultButton, parent);
}

std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& defaultText,
    QWidget* parent, Echo echo)
{
    const QString shown = shownTitle(title);
    if (ScriptedPrompts* script = ScriptedPrompts::active())
        return script->onInputBox({prompt, shown, Buttons::OkCancel, Icon::None, true, 0, defaultText, echo});
    return showInputBox(prompt, shown, defaultText, parent, echo);
}

std::optional<QString> customInputBox(const QString& prompt, const QString& title, const QString& defaultText,
    const std::function<std::optional<QString>(const QString& shownTitle)>& show)
{
    const QString shown = shownTitle(title);
    if (ScriptedPrompts* script = ScriptedPrompts::active())
        return script->onInputBox({prompt, shown, Buttons::OkCancel, Icon::None, true, 0, defaultText, Echo::Normal});
    return show(shown);
}

} // namespace platform::ui
