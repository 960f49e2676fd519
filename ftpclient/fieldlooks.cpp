/*
 * Set an option button's checked state and a field's enabled state along with its background.
 */
#include "ftpclient/fieldlooks.h"

#include <QRadioButton>

void SetOption(QRadioButton* option, bool chosen)
{
    if (chosen) {
        option->setChecked(true);
        return;
    }
    // Auto-exclusive buttons refuse to uncheck themselves, so exclusivity is lifted around the
    // clear.
    option->setAutoExclusive(false);
    option->setChecked(false);
    option->setAutoExclusive(true);
}

void SetFieldEnabled(QWidget* field, bool enabled)
{
    field->setEnabled(enabled);
    field->setStyleSheet(enabled ? QString() : QStringLiteral("background-color: palette(button);"));
}
