#pragma once

class QWidget;

// Gives window the owner it is shown with (nullptr: none); it stays a window of its own and keeps
// its kind. Changing the owner of a window that is open is left alone.
void setWindowOwner(QWidget& window, QWidget* owner);
