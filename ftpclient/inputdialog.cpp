/*
 * Shows the FTP client's one-line prompt in an frmInputDlg kept as a direct child of the owner, so
 * later prompts reuse the same window. customInputBox drives the prompt and calls back with the
 * title to show; the callback fills and runs the window and answers nullopt for a cancel.
 */
#include "ftpclient/inputdialog.h"

#include "ftpclient/frminputdlg.h"
#include "platform/ui/prompter.h"
#include "platform/ui/skinlabel.h"
#include "platform/ui/skin.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// The owner's input window, made on first use and skinned with the owner's skin.
frmInputDlg* inputWindowOf(QWidget* owner)
{
    if (auto* existing = owner->findChild<frmInputDlg*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* skin = owner->findChild<platform::ui::Skin*>(QString(), Qt::FindDirectChildrenOnly);
    platform::ui::Skin fallback;
    // Parented to owner, so the next call's findChild returns this window and the owner's teardown
    // deletes it.
    return new frmInputDlg(skin ? *skin : fallback, owner);
}

} // namespace

QString InputDialog(const QString& prompt, const QString& caption, const QString& defaultText, QWidget* owner)
{
    const auto answer = platform::ui::customInputBox(prompt, caption, defaultText, [&](const QString& shownTitle) {
        // The owner's shutdown unloads the window, also while it waits here.
        const QPointer<frmInputDlg> dialog = inputWindowOf(owner);
        dialog->setWindowTitle(shownTitle);
        dialog->lblDescription->setText(prompt);
        dialog->txtInput->setText(defaultText);
        dialog->txtInput->selectAll();
        dialog->txtInput->setFocus();
        dialog->exec();
        // The QPointer is null when the window was deleted during exec, so no member of a deleted
        // window is read; that case counts as a cancel.
        if (!dialog || dialog->bCancel)
            return std::optional<QString>();
        return std::optional<QString>(dialog->txtInput->text());
    });
    return answer.value_or(QString());
}
