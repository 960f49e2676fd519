#pragma once

// File-name masks with the rules users of the system know: "*" any run of characters, "?" any
// one character, letter case ignored, and "*.*" every name, with or without an extension.

#include <QString>

bool MatchesMask(const QString& name, const QString& mask);
