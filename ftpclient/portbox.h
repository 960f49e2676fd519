#pragma once

// The rule of the FTP client's port boxes.

#include <QString>

#include <optional>

// The port a text names: a whole number from 1 to 65535, blanks around it allowed.
std::optional<quint16> PortNumber(const QString& text);

// What a port box shows after a change: the text itself when it names a port, else "21".
QString CheckedPortText(const QString& text);
