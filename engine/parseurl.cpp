#include "engine/parseurl.h"

#include "engine/downloadstate.h"

namespace {

// Any C0 control character (below 0x20) or DEL counts, so a tab or newline anywhere refuses the
// whole URL.
bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// A port text that is not a number from 1 to 65535 gives 0, which no connection accepts.
int portNumber(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    // Only ASCII digits pass, so a sign as in "+80" or "-1" gives 0 even though toInt would accept
    // it.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    bool ok = false;
    const int port = digits.toInt(&ok);
    // ok is false on overflow, so "99999999999" gives 0, and so does "65536" through the range
    // test.
    return ok && port >= 1 && port <= 65535 ? port : 0;
}

// The browser hands over error pages (res://...#http://...) and dropped local paths
// (C:\...http://...) with the real URL inside; the scheme itself is cut off here.
QString withoutSchemeAndWrapper(const QString& url)
{
    QString s = url;
    // A drive path is recognised by ":\" as its second and third characters, as in "C:\...".
    const bool wrapped = url.startsWith(QLatin1String("res://"), Qt::CaseInsensitive)
                         || url.mid(1, 2) == QLatin1String(":\\");
    if (wrapped) {
        if (const auto at = s.indexOf(QLatin1String("http://"), 0, Qt::CaseInsensitive); at >= 0)
            s = s.mid(at);
        if (const auto at = s.indexOf(QLatin1String("ftp://"), 0, Qt::CaseInsensitive); at >= 0)
            s = s.mid(at);
    }
    if (const auto at = s.indexOf(QLatin1String("://")); at >= 0)
        s = s.mid(at + 3);
    return s;
}

void splitHostPort(const QString& hostPort, int defaultPort, QString& server, int& port)
{
    // [address]:port, the form a URL gives an IPv6 address.
    if (const auto close = hostPort.indexOf(u']'); hostPort.startsWith(u'[') && close > 0) {
        server = hostPort.mid(1, close - 1);
        const QString rest = hostPort.mid(close + 1);
        // "[::1]:8080" gives 8080, "[::1]" the default port, and "[::1]x" gives 0.
        port = rest.startsWith(u':') ? portNumber(rest.mid(1)) : rest.isEmpty() ? defaultPort : 0;
        return;
    }
    // The first colon splits, so an unbracketed "::1" yields an empty server and port 0.
    const auto colon = hostPort.indexOf(u':');
    if (colon >= 0) {
        server = hostPort.left(colon);
        port = portNumber(hostPort.mid(colon + 1));
    } else {
        server = hostPort;
        port = defaultPort;
    }
}

// path keeps everything up to and including the last "/"; file is the rest.
void splitFolderAndFile(const QString& s, QString& path, QString& file)
{
    // Without a "/", lastIndexOf gives -1, so path is empty and file is the whole string.
    const auto slash = s.lastIndexOf(u'/');
    path = s.left(slash + 1);
    file = s.mid(slash + 1);
}

// The host part ends at the first "/", or for HTTP also at "?" or "#"; it is the whole string when
// none occurs.
qsizetype authorityEnd(const QString& s, bool http)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'/' || (http && (c == u'?' || c == u'#')))
            return i;
    }
    return s.size();
}

} // namespace

ParsedUrl ParseURL(const QString& url, const std::vector<engine::SavedLogin>& logins)
{
    ParsedUrl parsed;
    if (hasControlCharacter(url)) {
        parsed.error = QStringLiteral("The URL holds a control character.");
        return parsed;
    }
    // From here on the URL stays valid even when the port comes out as 0 or the server is empty.
    parsed.valid = true;

    QString s = withoutSchemeAndWrapper(url);
    QString server, user, password, path, file;
    int port = 0;

    if (url.contains(QLatin1String("http://"), Qt::CaseInsensitive)) {
        parsed.HTTPMODE = true;
        const auto end = authorityEnd(s, true);
        splitHostPort(s.left(end), 80, server, port);
        // A query stays with the request: "host?q=1" leaves "?q=1", which becomes "/?q=1", giving
        // path "/" and file "?q=1".
        s = s.mid(end);
        if (!s.startsWith(u'/'))
            s.prepend(u'/');
        splitFolderAndFile(s, path, file);
    } else {
        parsed.FTPMODE = true;
        const auto end = authorityEnd(s, false);
        QString authority = s.left(end);
        // The last "@" of the host part: a password may hold "@", a path may too.
        if (const auto at = authority.lastIndexOf(u'@'); at >= 0) {
            const QString credentials = authority.left(at);
            // The first ":" splits, so the password may itself contain ":".
            const auto colon = credentials.indexOf(u':');
            user = colon >= 0 ? credentials.left(colon) : credentials;
            password = colon >= 0 ? credentials.mid(colon + 1) : QString();
            authority = authority.mid(at + 1);
        } else {
            user = QStringLiteral("anonymous");
            password = QString::fromLatin1(anonymousPassword);
        }
        splitHostPort(authority, 21, server, port);
        // The "/" after the host is skipped, so "host/pub/a.zip" gives path "pub/" and file
        // "a.zip"; with no "/", mid past the end leaves both empty.
        splitFolderAndFile(s.mid(end + 1), path, file);
    }

    path.replace(u' ', QLatin1String("%20"));
    file.replace(u' ', QLatin1String("%20"));

    QString savedUser, savedPassword;
    FindLogin(server.trimmed(), savedUser, savedPassword, logins);
    // The saved login wins only when it has a user or a password.
    if (!savedUser.isEmpty() || !savedPassword.isEmpty()) {
        user = savedUser;
        password = savedPassword;
    }

    parsed.strUserName = user.trimmed();
    parsed.strPassword = password.trimmed();
    parsed.intPort = port;
    // For HTTP "/dir/a.zip", strFile becomes "dir/a.zip", while strFilePath keeps "/dir/a.zip".
    QString request = path + file;
    if (request.startsWith(u'/'))
        request.remove(0, 1);
    parsed.strFile = request.trimmed();
    parsed.strFilePath = path.trimmed() + file.trimmed();
    parsed.strServer = server.trimmed();
    return parsed;
}

// Searches in order and stops at the first exact match; the outputs are cleared first, so no match
// leaves both empty.
void FindLogin(const QString& server, QString& user, QString& password,
    const std::vector<engine::SavedLogin>& logins)
{
    user.clear();
    password.clear();
    for (const engine::SavedLogin& login : logins) {
        if (login.server == server) {
            user = login.user;
            password = login.password;
            return;
        }
    }
}

QString displayUrl(const QString& url)
{
    QString shown = url;
    qsizetype from = 0;
    while ((from = shown.indexOf(QLatin1String("://"), from)) >= 0) {
        from += 3;
        const auto end = from + authorityEnd(shown.mid(from), false);
        // The "@" is looked for only inside this URL's host part; when none is found, at falls
        // before from.
        const auto at = shown.lastIndexOf(u'@', end - 1);
        if (at < from)
            continue;
        const auto colon = shown.indexOf(u':', from);
        if (colon >= 0 && colon < at - 1)
            shown.replace(colon + 1, at - colon - 1, QLatin1String("***"));
    }
    return shown;
}

// Every parsed field except valid and error is copied.
void DownloadRecord::setParsedUrl(const ParsedUrl& parsed)
{
    strServer = parsed.strServer;
    strFile = parsed.strFile;
    strUserName = parsed.strUserName;
    strPassword = parsed.strPassword;
    intPort = parsed.intPort;
    strFilePath = parsed.strFilePath;
    HTTPMODE = parsed.HTTPMODE;
    FTPMODE = parsed.FTPMODE;
}
