#pragma once

// The FTP client's one-line text prompt.

#include <QString>

class QWidget;

// Asks for a line of text over owner; "" when the prompt is cancelled or left empty.
QString InputDialog(const QString& prompt, const QString& caption, const QString& defaultText, QWidget* owner);
