#pragma once

// Module values of the FTP client.

#include <QString>
#include <QStringList>

// File extensions sent as ASCII by the automatic transfer mode (lower case, without the dot).
extern QStringList AutoTypes;
// The "Language" value read at start-up.
extern QString FtpLanguageFile;
