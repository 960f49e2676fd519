#pragma once

#include "engine/frontend.h"

#include <QString>

#include <vector>

// The parts of a download URL that a download window works with.
struct ParsedUrl {
    bool valid = false;      // false: the URL was refused and every other field is empty
    QString error;           // why it was refused
    QString strServer;
    QString strFile;         // request path without its leading "/"
    QString strUserName;
    QString strPassword;
    int intPort = 0;         // 0 when the port text is not a port number
    QString strFilePath;     // path for RETR (FTP) or the request path with its "/" (HTTP)
    bool HTTPMODE = false;
    bool FTPMODE = false;
};

// Splits an http:// or ftp:// URL (also one wrapped in a res:// error page or a local path).
// Everything that is not http:// takes the FTP branch. A saved login for the server (one of
// logins) replaces the URL's user and password. Refuses URLs holding control characters. A
// host in brackets is an IPv6 address.
ParsedUrl ParseURL(const QString& url, const std::vector<engine::SavedLogin>& logins);

// The first saved login whose server equals `server` (case-sensitive); both empty when none.
void FindLogin(const QString& server, QString& user, QString& password,
    const std::vector<engine::SavedLogin>& logins);

// The URL as a window may show it: a password given in the URL becomes "***".
QString displayUrl(const QString& url);

// Sent for an FTP URL without credentials.
inline constexpr char anonymousPassword[] = "anonymous@example.com";
