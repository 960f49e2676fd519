#include "shared/fixedwindow.h"

#include <QWidget>

void offerNoMaximise(QWidget& window)
{
    // A plain child widget becomes a top-level window; dialogs and other kinds keep theirs. With
    // CustomizeWindowHint only the listed buttons show, so maximise is absent.
    const Qt::WindowFlags kind = window.windowType() == Qt::Widget ? Qt::Window : window.windowType();
    window.setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}
