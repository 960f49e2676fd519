#pragma once

// The FTP client's one-line text prompt.

#include <QString>

class QWidget;

// Asks for a line of text in the input window over owner (the main window, which keeps the one
// window between uses); "" when the prompt is cancelled or left empty.
QString InputDialog(const QString& prompt, const QString& caption, const QString& defaultText, QWidget* owner);
