#include "shared/urlnames.h"
#include "tests/support/testenvironment.h"

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

class TestUrlNames : public QObject {
    Q_OBJECT

private slots:
    void namesOfUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("server");
        QTest::newRow("plain") << "http://host/dir/file.zip" << "file.zip" << "host";
        QTest::newRow("no path") << "http://host" << "" << "host";
        QTest::newRow("folder") << "http://host/dir/" << "" << "host";
        QTest::newRow("ftp login") << "ftp://user@host/pub/a.tar.gz" << "a.tar.gz" << "host";
        QTest::newRow("ftp bare") << "ftp://host" << "" << "host";
        QTest::newRow("ftp plain") << "ftp://host/a.zip" << "a.zip" << "host";
        QTest::newRow("query with slash") << "http://host/get.cgi?f=/x/y.zip" << "y.zip" << "host";
        QTest::newRow("error page") << "res://ieframe.dll/navcancl.htm#http://host/a.zip" << "a.zip" << "host";
        QTest::newRow("error page ftp") << "RES://x.dll/p.htm#ftp://u:p@fhost/f.bin" << "f.bin" << "fhost";
        QTest::newRow("local path wrap") << "C:\\cache\\http://host/b.exe" << "b.exe" << "host";
        QTest::newRow("wrap other case kept whole") << "res://x.dll/p.htm#HTTP://host/a.zip" << "a.zip" << "x.dll";
        // http form keeps user, password and port in the server
        QTest::newRow("http login and port") << "http://user@host:8080/a.zip" << "a.zip" << "user@host:8080";
        QTest::newRow("http user:pass") << "http://u:p@host/a.zip" << "a.zip" << "u:p@host";
        QTest::newRow("ftp login and port") << "ftp://user@host:21/a.zip" << "a.zip" << "host:21";
        QTest::newRow("ftp user:pass") << "ftp://u:secret@host/a.zip" << "a.zip" << "host";
        QTest::newRow("letter case") << "HTTP://Host/a.ZIP" << "a.ZIP" << "Host";
        QTest::newRow("no scheme") << "host/a.zip" << "a.zip" << "host";
    }
    void namesOfUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, file);
        QFETCH(QString, server);
        QCOMPARE(q(GetFileName(s(url))), file);
        QCOMPARE(q(GetServerName(s(url))), server);
    }

    void httpOrFtpUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://h/a.zip" << true;
        QTest::newRow("capitals") << "HTTP://Host/A.ZIP" << true;
        QTest::newRow("ftp") << "ftp://x" << true;
        QTest::newRow("http alone") << "http://" << false;
        QTest::newRow("ftp alone") << "FTP://" << false;
        QTest::newRow("https") << "https://h/a.zip" << false;
        QTest::newRow("no scheme") << "h/a.zip" << false;
        QTest::newRow("short") << "ftp:/" << false;
        QTest::newRow("empty") << "" << false;
    }
    void httpOrFtpUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(IsHttpOrFtpUrl(s(url)), accepted);
    }

    void validExt_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zip") << "zip" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("query") << "zip?x=1" << false;
        QTest::newRow("anchor and slash") << "htm#top/" << false;
        for (const char* bad : {":", "|", "\"", "<", ">", "\\"})
            QTest::newRow(bad) << QString("a%1b").arg(bad) << false;
    }
    void validExt()
    {
        QFETCH(QString, ext);
        QFETCH(bool, valid);
        QCOMPARE(IsValidExt(s(ext)), valid);
    }

    void extensionAndParent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("parent");
        QTest::newRow("file") << "/down/b.exe" << "exe" << "/down";
        QTest::newRow("two dots") << "/d/a.tar.gz" << "gz" << "/d";
        QTest::newRow("dot in folder only") << "/d.x/readme" << "" << "/d.x";
        QTest::newRow("root") << "/a.zip" << "zip" << "/";
        QTest::newRow("bare name") << "a.zip" << "zip" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("url") << "http://h/x/A.ZIP" << "ZIP" << "http://h/x";
    }
    void extensionAndParent()
    {
        QFETCH(QString, path);
        QFETCH(QString, ext);
        QFETCH(QString, parent);
        QCOMPARE(q(extensionOf(s(path))), ext);
        QCOMPARE(q(parentFolderOf(s(path))), parent);
    }

    void pathFromList_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");
        QTest::newRow("exact") << "http://h/setup.exe" << "/progs";
        QTest::newRow("case differs: last rule") << "http://h/a.ZIP" << "/archives";
        QTest::newRow("no rule: last rule") << "http://h/a.mp3" << "/archives";
        QTest::newRow("second rule") << "http://h/a.zip" << "/archives";
    }
    void pathFromList()
    {
        QFETCH(QString, url);
        QFETCH(QString, folder);
        const std::vector<FileTypeRule> rules{{"exe", "/progs"}, {"zip", "/archives"}};
        QCOMPARE(q(GetPathFromList(s(url), rules, "/last")), folder);
    }
    void pathFromEmptyListIsLastFolder()
    {
        QCOMPARE(q(GetPathFromList("http://h/a.zip", {}, "/last")), QString("/last"));
    }

    // runningUrls are the downloads running now; the new one may start while fewer run than the limit.
    void limit_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QString>("limitHTTP");
        QTest::addColumn<int>("result"); // 1 ok, 0 over, -1 failure
        const QStringList two{"http://srv/a.zip", "http://u:p@srv2/b.zip", "http://srv/c.zip"};
        QTest::newRow("two running, limit 3") << "http://srv/x.zip" << two << "3" << 1;
        QTest::newRow("two running, limit 2") << "http://srv/x.zip" << two << "2" << 0;
        QTest::newRow("none running, limit 1") << "http://srv/x.zip" << QStringList{} << "1" << 1;
        QTest::newRow("limit 0 allows none") << "http://srv/x.zip" << QStringList{} << "0" << 0;
        QTest::newRow("other server not counted") << "http://other/x.zip" << two << "1" << 1;
        QTest::newRow("server with login is its own") << "http://u:p@srv2/x.zip" << two << "1" << 0;
        QTest::newRow("server case counts") << "http://SRV/x.zip" << two << "1" << 1;
        QTest::newRow("blanks around limit") << "http://srv/x.zip" << two << " 3 " << 1;
        QTest::newRow("not a number") << "http://srv/x.zip" << two << "three" << -1;
        QTest::newRow("fraction") << "http://srv/x.zip" << two << "3.5" << -1;
        QTest::newRow("empty") << "http://srv/x.zip" << two << "" << -1;
        QTest::newRow("ftp uses its own limit") << "ftp://srv/x.zip" << two << "x" << 1;
        QTest::newRow("ftp limit reached") << "ftp://srv/x.zip" << (QStringList(two) << "ftp://a@srv/e.zip") << "x" << 0;
        QTest::newRow("other scheme allows none") << "res://srv/a.zip" << QStringList{} << "x" << 0;
    }
    void limit()
    {
        QFETCH(QString, url);
        QFETCH(QStringList, running);
        QFETCH(QString, limitHTTP);
        QFETCH(int, result);
        std::vector<std::string> urls;
        for (const QString& runningUrl : running)
            urls.push_back(s(runningUrl));
        const auto ok = IsLimitOk(s(url), s(limitHTTP), "3", urls);
        QCOMPARE(ok.has_value() ? int(*ok) : -1, result);
    }

    void serverPermitted_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("permitted");
        const QString list = "a.example ; *b.example";
        QTest::newRow("exact") << list << "a.example" << false;
        QTest::newRow("exact upper") << list << "A.EXAMPLE" << false;
        QTest::newRow("wildcard sub") << list << "x.b.example" << false;
        QTest::newRow("wildcard contains") << list << "b.examples" << false;
        QTest::newRow("not exact") << list << "xa.example" << true;
        QTest::newRow("star alone") << "*" << "any.host" << false;
        QTest::newRow("star inside matches none") << "a*b.example" << "ab.example" << true;
        QTest::newRow("blanks around ;") << "  x.example  ;  y.example " << "y.example" << false;
        QTest::newRow("empty list") << "" << "a.example" << true;
        QTest::newRow("empty last entry") << "a.example;" << "b.example" << true;
        QTest::newRow("login kept in http server") << "host" << "u@host" << true;
    }
    void serverPermitted()
    {
        QFETCH(QString, list);
        QFETCH(QString, server);
        QFETCH(bool, permitted);
        QCOMPARE(IsServerPermitted(s("http://" + server + "/a.zip"), s(list)), permitted);
    }

    void extPermitted_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("permitted");
        const QString list = ".ZIP; .EXE; .R0?;";
        QTest::newRow("zip") << list << "http://h/a.zip" << true;
        QTest::newRow("Exe") << list << "http://h/a.Exe" << true;
        QTest::newRow("r01") << list << "http://h/a.r01" << true;
        QTest::newRow("r0 itself") << list << "http://h/a.r0" << true;
        QTest::newRow("pdf") << list << "http://h/a.pdf" << false;
        QTest::newRow("zip2") << list << "http://h/a.zip2" << false;
        QTest::newRow("no extension") << list << "http://h/readme" << false;
        QTest::newRow("empty list") << "" << "http://h/a.zip" << false;
        QTest::newRow("no blank after ;") << ".R0?;.R1?;" << "http://h/a.r15" << true;
        QTest::newRow("default list") << ".ZIP; .EXE; .BIN; .GZ; .Z; .TAR; .ARJ; .LZH; .SIT; .HQX; .FML; .TGZ; .GRS; "
                                         ".MP3; .RAR; .R0?; .R1?; .ACE; .C0?; .C1?; .W0?;"
                                      << "http://h/a.tar.gz" << true;
    }
    void extPermitted()
    {
        QFETCH(QString, list);
        QFETCH(QString, url);
        QFETCH(bool, permitted);
        QCOMPARE(IsExtPermitted(s(url), s(list)), permitted);
    }
};

QUENMAR_TEST_MAIN(TestUrlNames)
#include "tst_urlnames.moc"
