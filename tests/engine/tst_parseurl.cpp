#include "engine/parseurl.h"
#include "tests/support/testenvironment.h"

#include <QtTest>

class TestParseUrl : public QObject {
    Q_OBJECT

private slots:
    void splitsUrl_data();
    void splitsUrl();
    void refusesControlCharacters_data();
    void refusesControlCharacters();
    void savedLoginReplacesCredentials_data();
    void savedLoginReplacesCredentials();
    void findLoginWithoutMatchClearsBoth();
    void displayUrlHidesPassword_data();
    void displayUrlHidesPassword();
};

void TestParseUrl::splitsUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("http");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    const QString anon = QStringLiteral("anonymous");
    const QString anonPass = QString::fromLatin1(anonymousPassword);

    QTest::newRow("http with blanks") << "http://server/dir/a b.zip" << true << "server" << 80
                                      << "dir/a%20b.zip" << "/dir/a%20b.zip" << "" << "";
    QTest::newRow("http with port") << "http://server:8080/f.exe" << true << "server" << 8080
                                    << "f.exe" << "/f.exe" << "" << "";
    QTest::newRow("ftp anonymous") << "ftp://server/pub/f.zip" << false << "server" << 21
                                   << "pub/f.zip" << "pub/f.zip" << anon << anonPass;
    QTest::newRow("ftp login and port") << "ftp://joe:secret@server:2121/f.zip" << false << "server" << 2121
                                        << "f.zip" << "f.zip" << "joe" << "secret";
    QTest::newRow("res error page") << "res://C:\\WINDOWS\\shdoclc.dll/dnserror.htm#http://server/dir/f.zip"
                                    << true << "server" << 80 << "dir/f.zip" << "/dir/f.zip" << "" << "";
    QTest::newRow("local path") << "C:\\Temp\\dropped ftp://server/f.zip" << false << "server" << 21
                                << "f.zip" << "f.zip" << anon << anonPass;
    QTest::newRow("upper-case scheme") << "HTTP://SERVER/x" << true << "SERVER" << 80 << "x" << "/x" << "" << "";
    QTest::newRow("https takes the ftp branch") << "https://server/f.zip" << false << "server" << 21
                                                << "f.zip" << "f.zip" << anon << anonPass;
    QTest::newRow("ftp blanks around server") << "ftp:// server /a b/c d.zip" << false << "server" << 21
                                              << "a%20b/c%20d.zip" << "a%20b/c%20d.zip" << anon << anonPass;
    QTest::newRow("user without colon") << "ftp://joe@server/f" << false << "server" << 21
                                        << "f" << "f" << "joe" << "";
    QTest::newRow("empty credentials") << "ftp://@server/f" << false << "server" << 21 << "f" << "f" << "" << "";
    QTest::newRow("@ in the password") << "ftp://joe:p@ss@server/f" << false << "server" << 21
                                       << "f" << "f" << "joe" << "p@ss";
    QTest::newRow("@ in the path") << "ftp://server/pub/me@home.txt" << false << "server" << 21
                                   << "pub/me@home.txt" << "pub/me@home.txt" << anon << anonPass;
    QTest::newRow("port 21 on http") << "http://server:21/f" << true << "server" << 21 << "f" << "/f" << "" << "";
    QTest::newRow("port 65535") << "http://server:65535/f" << true << "server" << 65535 << "f" << "/f" << "" << "";
    QTest::newRow("port 65536") << "http://server:65536/f" << true << "server" << 0 << "f" << "/f" << "" << "";
    QTest::newRow("port 0") << "ftp://server:0/f" << false << "server" << 0 << "f" << "f" << anon << anonPass;
    QTest::newRow("port not a number") << "http://server:8o/f" << true << "server" << 0 << "f" << "/f" << "" << "";
    QTest::newRow("port empty") << "ftp://server:/f" << false << "server" << 0 << "f" << "f" << anon << anonPass;
    QTest::newRow("http host only") << "http://server" << true << "server" << 80 << "" << "/" << "" << "";
    QTest::newRow("http host and port only") << "http://server:8080" << true << "server" << 8080 << "" << "/" << "" << "";
    QTest::newRow("http query after host") << "http://server?q=1" << true << "server" << 80
                                           << "?q=1" << "/?q=1" << "" << "";
    QTest::newRow("ftp host only") << "ftp://server" << false << "server" << 21 << "" << "" << anon << anonPass;
    QTest::newRow("http folder only") << "http://server/dir/" << true << "server" << 80 << "dir/" << "/dir/" << "" << "";
    QTest::newRow("ftp IPv6 address") << "ftp://[::1]:2121/pub/f.zip" << false << "::1" << 2121
                                      << "pub/f.zip" << "pub/f.zip" << anon << anonPass;
    QTest::newRow("http IPv6 address, no port") << "http://[::1]/f" << true << "::1" << 80 << "f" << "/f" << "" << "";
    QTest::newRow("IPv6 address, junk after it") << "http://[::1]x/f" << true << "::1" << 0 << "f" << "/f" << "" << "";
}

void TestParseUrl::splitsUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, http);
    std::vector<engine::SavedLogin> logins;

    const ParsedUrl parsed = ParseURL(url, logins);

    QVERIFY(parsed.valid);
    QCOMPARE(parsed.HTTPMODE, http);
    QCOMPARE(parsed.FTPMODE, !http);
    QTEST(parsed.strServer, "server");
    QTEST(parsed.intPort, "port");
    QTEST(parsed.strFile, "file");
    QTEST(parsed.strFilePath, "filePath");
    QTEST(parsed.strUserName, "user");
    QTEST(parsed.strPassword, "password");
}

void TestParseUrl::refusesControlCharacters_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("CR LF") << "http://server/f\r\nHost: other";
    QTest::newRow("LF in the password") << "ftp://joe:se\ncret@server/f";
    QTest::newRow("NUL") << QString::fromUtf16(u"http://server/f\0.zip", 20);
    QTest::newRow("tab") << "ftp://server/\tf";
    QTest::newRow("DEL") << "ftp://server/f\x7f";
}

void TestParseUrl::refusesControlCharacters()
{
    QFETCH(QString, url);
    std::vector<engine::SavedLogin> logins;

    const ParsedUrl parsed = ParseURL(url, logins);

    QVERIFY(!parsed.valid);
    QVERIFY(!parsed.error.isEmpty());
    QVERIFY(!parsed.HTTPMODE && !parsed.FTPMODE);
    QVERIFY(parsed.strServer.isEmpty() && parsed.strFile.isEmpty() && parsed.strFilePath.isEmpty());
    QVERIFY(parsed.strUserName.isEmpty() && parsed.strPassword.isEmpty());
    QCOMPARE(parsed.intPort, 0);
}

void TestParseUrl::savedLoginReplacesCredentials_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    const QString anonPass = QString::fromLatin1(anonymousPassword);
    QTest::newRow("replaces anonymous") << "ftp://server/f" << "saved" << "savedpw";
    QTest::newRow("replaces explicit login") << "ftp://joe:secret@server/f" << "saved" << "savedpw";
    QTest::newRow("http too") << "http://server/f" << "saved" << "savedpw";
    QTest::newRow("server trimmed for the lookup") << "ftp:// server /f" << "saved" << "savedpw";
    QTest::newRow("case-sensitive server") << "ftp://Server/f" << "upper" << "upperpw";
    QTest::newRow("no login for SERVER") << "ftp://SERVER/f" << "anonymous" << anonPass;
    QTest::newRow("empty login ignored") << "ftp://joe:secret@blank/f" << "joe" << "secret";
    QTest::newRow("password only") << "ftp://joe:secret@passonly/f" << "" << "pw";
    QTest::newRow("user only") << "ftp://useronly/f" << "bob" << "";
}

void TestParseUrl::savedLoginReplacesCredentials()
{
    std::vector<engine::SavedLogin> logins;
    logins = {
        {"server", "saved", "savedpw"},
        {"Server", "upper", "upperpw"},
        {"server", "second", "notused"},
        {"blank", "", ""},
        {"passonly", "", "pw"},
        {"useronly", "bob", ""},
    };

    QFETCH(QString, url);

    const ParsedUrl parsed = ParseURL(url, logins);

    QTEST(parsed.strUserName, "user");
    QTEST(parsed.strPassword, "password");
}

void TestParseUrl::findLoginWithoutMatchClearsBoth()
{
    std::vector<engine::SavedLogin> logins;
    logins = {{"server", "saved", "savedpw"}};
    QString user = QStringLiteral("old");
    QString password = QStringLiteral("old");

    FindLogin(QStringLiteral("other"), user, password, logins);

    QVERIFY(user.isEmpty());
    QVERIFY(password.isEmpty());
}

void TestParseUrl::displayUrlHidesPassword_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::newRow("password") << "ftp://joe:secret@server/f" << "ftp://joe:***@server/f";
    QTest::newRow("password with @") << "ftp://joe:p@ss@server:21/f" << "ftp://joe:***@server:21/f";
    QTest::newRow("no path") << "ftp://joe:secret@server" << "ftp://joe:***@server";
    QTest::newRow("wrapped") << "res://x.dll/e.htm#ftp://u:p@h/f" << "res://x.dll/e.htm#ftp://u:***@h/f";
    QTest::newRow("user only") << "ftp://joe@server/f" << "ftp://joe@server/f";
    QTest::newRow("empty password") << "ftp://joe:@server/f" << "ftp://joe:@server/f";
    QTest::newRow("@ and : in the path") << "http://server/a:b@c" << "http://server/a:b@c";
    QTest::newRow("port only") << "http://server:8080/f" << "http://server:8080/f";
}

void TestParseUrl::displayUrlHidesPassword()
{
    QFETCH(QString, url);
    QTEST(displayUrl(url), "shown");
}

QUENMAR_TEST_MAIN(TestParseUrl)
#include "tst_parseurl.moc"
