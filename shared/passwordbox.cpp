#include "shared/passwordbox.h"

#include <QLineEdit>

void makePasswordBox(QLineEdit& box)
{
    box.setEchoMode(QLineEdit::Password);
    // 42 is "*"; the box's own sheet wins over the skin the window gets later.
    box.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}
