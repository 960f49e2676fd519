// Upload and download batches without a window: against a scripted remote for the answers and
// failures a batch must handle, and against pyftpdlib byte for byte.

#include "ftpclient/transferbatch.h"
#include "platform/ftpengine/ftpcontrol.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/ftpclient/scriptedremote.h"
#include "tests/support/testenvironment.h"

#include <QDirIterator>
#include <QtTest>

using namespace platform::ftpengine;

namespace {

FileRow file(const QString& name)
{
    return {name, FileKind::File, 1, FileRow::noTime, {}};
}

FileRow folder(const QString& name)
{
    return {name, FileKind::Folder, FileRow::noSize, FileRow::noTime, {}};
}

const QStringList defaultTypes = QString("txt;htm;html;php;cgi;asp;ini;inf;log").split(';');

} // namespace

class TestTransferBatch : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> local_;
    QString localFolder() const { return local_->path() + '/'; }

private slots:
    void init() { local_ = std::make_unique<QTemporaryDir>(); }

    // Each file the server holds already is asked about once, unless "Apply To All" was ticked;
    // "Cancel" ends the batch as an abort does.
    void fileExistsAnswers_data()
    {
        QTest::addColumn<qint32>("answer");
        QTest::addColumn<bool>("applyToAll");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("ok");
        QTest::newRow("overwrite") << qint32(existOverwrite) << false << 2
                                   << QStringList({"LIST /", "STOR /a.txt", "LIST /", "STOR /b.txt", "LIST /", "STOR /c.txt"})
                                   << true;
        QTest::newRow("resume") << qint32(existResume) << false << 2
                                << QStringList({"LIST /", "APPE /a.txt", "LIST /", "APPE /b.txt", "LIST /", "STOR /c.txt"})
                                << true;
        QTest::newRow("skip to all") << qint32(existSkip) << true << 1
                                     << QStringList({"LIST /", "LIST /", "LIST /", "STOR /c.txt"}) << true;
        QTest::newRow("cancel") << qint32(existCancel) << false << 1 << QStringList({"LIST /"}) << false;
    }

    void fileExistsAnswers()
    {
        QFETCH(qint32, answer);
        QFETCH(bool, applyToAll);
        QFETCH(int, questions);
        QFETCH(QStringList, calls);
        QFETCH(bool, ok);
        QVERIFY(writeWholeFile(localFolder() + "a.txt", "a-local"));
        QVERIFY(writeWholeFile(localFolder() + "b.txt", "b-local"));
        QVERIFY(writeWholeFile(localFolder() + "c.txt", "new"));
        ScriptedRemote remote;
        remote.addFile("/a.txt", "a-r");
        remote.addFile("/b.txt", "b-r");
        remote.addFile("/C.TXT", "other");   // another letter case: another file
        RecordingHost host;
        host.existAnswers = {{answer, applyToAll}, {answer, applyToAll}};
        const FtpResult result = TransferBatch(remote, host, std::nullopt)
                                     .upload(localFolder(), {file("a.txt"), file("b.txt"), file("c.txt")});
        QCOMPARE(result.ok(), ok);
        if (!ok)
            QCOMPARE(result.code, abortedError);
        QCOMPARE(host.existQuestions.size(), questions);
        QVERIFY2(host.existQuestions.front().startsWith("Source File Size: 7 Last Modified: "), qPrintable(host.existQuestions.front()));
        QVERIFY(host.existQuestions.front().contains(" | Destination File Size: 3 Last Modified: "));
        QCOMPARE(remote.calls, calls);
        if (answer == existResume)
            QCOMPARE(remote.tree["/a.txt"].data, QByteArray("a-rocal"));
        if (answer == existSkip)
            QCOMPARE(host.log, QStringList({"Skiped sending file: a.txt", "Skiped sending file: b.txt"}));
        QCOMPARE(remote.tree["/C.TXT"].data, QByteArray("other"));
    }

    // A failure ends the batch; the server is back in its folder, wherever a walk left it.
    void aFailureEndsTheBatch()
    {
        QVERIFY(writeWholeFile(localFolder() + "a.txt", "x"));
        QVERIFY(writeWholeFile(localFolder() + "b.txt", "x"));
        QVERIFY(writeWholeFile(localFolder() + "c.txt", "x"));
        ScriptedRemote remote;
        remote.addFolder("/up");
        remote.folder = "/up";
        remote.refused = {"STOR /up/b.txt"};
        RecordingHost host;
        const FtpResult result = TransferBatch(remote, host, std::nullopt)
                                     .upload(localFolder(), {file("a.txt"), file("b.txt"), file("c.txt")});
        QCOMPARE(result.code, serverRefusedError);
        QVERIFY(remote.tree.contains("/up/a.txt"));
        QVERIFY(!remote.tree.contains("/up/c.txt"));


        // A walk that failed half-way in a folder below: the batch takes the server back.
        QVERIFY(QDir().mkpath(localFolder() + "sub"));
        remote.refused = {"PUTDIR /up/sub"};
        remote.onCall = [&](const QString& call) {
            if (call == "PUTDIR /up/sub")
                remote.folder = "/up/sub";
        };
        QVERIFY(!TransferBatch(remote, host, std::nullopt).upload(localFolder(), {folder("sub")}).ok());
        QCOMPARE(remote.calls.last(), QString("CWD /up"));
        QCOMPARE(remote.folder, QString("/up"));
    }

    // In automatic mode every file goes with the type its extension gives: the selected files
    // one by one, the files of a folder by the engine's walk. A folder of the server in another
    // letter case counts as the folder: it is not made again.
    void automaticMode()
    {
        QVERIFY(writeWholeFile(localFolder() + "NOTES.TXT", "a\r\n"));
        QVERIFY(writeWholeFile(localFolder() + "data.bin", "b"));
        QVERIFY(writeWholeFile(localFolder() + "Tree/inner.log", "c"));
        QVERIFY(writeWholeFile(localFolder() + "Other/x.txt", "d"));
        ScriptedRemote remote;
        remote.addFolder("/tree");
        RecordingHost host;
        host.yesNo = {false, true};
        const FtpResult result = TransferBatch(remote, host, defaultTypes)
                                     .upload(localFolder(), {file("NOTES.TXT"), file("data.bin"), folder("Other"), folder("Tree")});
        QCOMPARE(remote.typeOf["/NOTES.TXT"], int(transferAscii));
        QCOMPARE(remote.typeOf["/data.bin"], int(transferBinary));
        QCOMPARE(host.questions,
                 QStringList({"Do you want to send any subfolders that are contained in the '" + localFolder() + "Other' folder?",
                              "Do you want to send any subfolders that are contained in the '" + localFolder() + "Tree' folder?"}));
        // Answered No: the folder's own files, still by their extensions.
        QVERIFY(remote.calls.contains("PUTDIR /Other"));
        QCOMPARE(remote.lastAsciiExtensions, std::optional<QStringList>(defaultTypes));
        // This server tells letter cases apart, so the folder it has is not the one asked for.
        QVERIFY(!remote.calls.contains("MKD /Tree"));
        QCOMPARE(remote.calls.last(), QString("PUTDIR /Tree"));
        QCOMPARE(result.code, serverRefusedError);

        // Chosen by hand: the engine's type for everything.
        ScriptedRemote manual;
        RecordingHost quiet;
        QVERIFY(TransferBatch(manual, quiet, std::nullopt).upload(localFolder(), {folder("Other")}).ok());
        QCOMPARE(manual.lastAsciiExtensions, std::nullopt);
    }

    void downloadKeepsNamesInTheLocalFolder()
    {
        ScriptedRemote remote;
        remote.addFile("/fine.txt", "fine");
        remote.addFile("/../escape.txt", "bad");
        remote.addFolder("/dir");
        remote.addFile("/dir/inner.txt", "inner");
        remote.addFolder("/dir/deeper");
        remote.addFile("/dir/deeper/last.txt", "last");
        RecordingHost host;
        host.yesNo = {false};
        const QString into = localFolder() + "into/";
        QVERIFY(QDir().mkpath(into));
        const FtpResult result = TransferBatch(remote, host, std::nullopt)
                                     .download(into, {file("../escape.txt"), file("fine.txt"), folder("dir")});
        QVERIFY(result.ok());
        QCOMPARE(host.log, QStringList({"Skipped '../escape.txt': the name cannot be a file name in the local folder."}));
        QVERIFY(!QFileInfo::exists(localFolder() + "escape.txt"));
        QCOMPARE(readWholeFile(into + "fine.txt"), QByteArray("fine"));
        QCOMPARE(host.questions, QStringList({"Do you want to receive any subfolders that are contained in the 'dir' folder?"}));
        QCOMPARE(readWholeFile(into + "dir/inner.txt"), QByteArray("inner"));
        QVERIFY(!QFileInfo::exists(into + "dir/deeper"));
    }

    // Against a real server: a tree up in automatic mode, with the server's line ends for what
    // went as ASCII, and back down byte for byte.
    void treeUpAndDownAgainstPyftpdlib()
    {
        QTemporaryDir served;
        const QByteArray text("a\r\nb\r\n");
        const QByteArray binary("\x00\r\n\xff", 4);
        QVERIFY(writeWholeFile(localFolder() + "tree/top.txt", text));
        QVERIFY(writeWholeFile(localFolder() + "tree/sub/inner.TXT", text));
        QVERIFY(writeWholeFile(localFolder() + "tree/sub/data.bin", binary));
        auto peer = startUserPeer(served.path());
        QVERIFY_PEER(*peer);
        FtpControl ftp;
        QVERIFY(openAsTestUser(ftp, *peer));
        RecordingHost host;
        QVERIFY(TransferBatch(ftp, host, defaultTypes).upload(localFolder(), {folder("tree")}).ok());
        QCOMPARE(readWholeFile(served.filePath("tree/top.txt")), QByteArray("a\nb\n"));
        QCOMPARE(readWholeFile(served.filePath("tree/sub/inner.TXT")), QByteArray("a\nb\n"));
        QCOMPARE(readWholeFile(served.filePath("tree/sub/data.bin")), binary);
        QCOMPARE(ftp.ServerFolder(), QString("/"));

        QTemporaryDir back;
        QVERIFY(TransferBatch(ftp, host, std::nullopt).download(back.path() + '/', {folder("tree")}).ok());
        QCOMPARE(readWholeFile(back.filePath("tree/sub/data.bin")), binary);
        QCOMPARE(readWholeFile(back.filePath("tree/top.txt")), QByteArray("a\nb\n"));
        QVERIFY(ftp.CloseSession().ok());
    }
};

QUENMAR_TEST_MAIN(TestTransferBatch)
#include "tst_transferbatch.moc"
