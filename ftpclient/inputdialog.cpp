#include "ftpclient/inputdialog.h"

#include "platform/ui/prompter.h"

QString InputDialog(const QString& prompt, const QString& caption, const QString& defaultText, QWidget* owner)
{
    return platform::ui::inputBox(prompt, caption, defaultText, owner).value_or(QString());
}
