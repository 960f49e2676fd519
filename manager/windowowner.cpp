/*
 * Reparents a hidden window to another owner, keeping its window flags.
 */
#include "manager/windowowner.h"

#include <QWidget>

void setWindowOwner(QWidget& window, QWidget* owner)
{
    if (window.parentWidget() == owner || window.isVisible())
        return;
    window.setParent(owner, window.windowFlags());
}
