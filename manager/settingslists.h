#pragma once

// Checks on the rows of the settings window's two lists before they are added, so that every row
// is read back from "Settings.ini" as it was written.

#include <QString>

#include <optional>

// Why a file-type rule cannot be added, or nothing when it can.
std::optional<QString> FileTypeRuleRefusal(const QString& type, const QString& folder);
// Why a login cannot be added (the empty-field messages come first, from the language file).
std::optional<QString> LoginRefusal(const QString& server, const QString& user, const QString& password);
// What the Password column shows: one "*" per character.
QString PasswordMask(const QString& password);
