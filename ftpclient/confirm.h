#pragma once

// The FTP client's confirmation boxes: question icon, Yes and No, the title "FTP Client[Confirm]".

#include <QString>

inline const QString ConfirmCaption = QStringLiteral("FTP Client[Confirm]");

// True when the user answers Yes.
bool Confirmed(const QString& question);
