#pragma once

// Language texts of the download manager and the error log of failed look-ups.

#include <QString>

// File name of the current language file inside "Lang-I" (only its last path component is used).
extern QString LangFile;

// Text of the five-digit id from section "Yalt" of the language file; defaultText, exactly as
// given, when the file, section or key is missing or the look-up fails.
QString SetCaptionfromINI(const QString& id, const QString& defaultText);

// Appends one record to "errorlog.txt" in the data folder (shared/errorlog.h); failures to write are ignored.
void WriteErrorLog(const QString& message);
