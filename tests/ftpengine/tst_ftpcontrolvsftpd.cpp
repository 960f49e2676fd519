// The engine against vsftpd (real Unix listings, no MLSD) on 127.0.0.1 and ::1, passive and
// active: anonymous login, folders, rename, delete, binary, ASCII, resume and append.

#include "tests/ftpengine/ftpcontrolrecorder.h"
#include "tests/peers/testfiles.h"
#include "tests/peers/vsftpdpeer.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace platform::ftpengine;

namespace {

const auto everyoneReads = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

} // namespace

// QtTest calls init before every data row of session, so each host and mode row gets a fresh
// served tree in a new temporary folder.
class tst_FtpControlVsftpd : public QObject {
    Q_OBJECT

private slots:
    void init();
    void session_data();
    void session();

private:
    // Replaced in init; the previous QTemporaryDir is destroyed then, and by default it removes
    // the previous row's folder with it.
    std::unique_ptr<QTemporaryDir> dir_;
    // Folder the server exposes as its root: dir_/served, holding pub and upload.
    QString root_;
};

void tst_FtpControlVsftpd::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    root_ = dir_->filePath("served");
    // mkpath creates pub and pub/inner in one call; inner is the folder entry the listing check
    // expects.
    QVERIFY(QDir().mkpath(root_ + "/pub/inner"));
    QVERIFY(QDir().mkpath(root_ + "/upload"));
    // vsftpd refuses a writable root; its sessions run as an unprivileged user.
    QVERIFY(QFile::setPermissions(root_ + "/upload", QFile::Permissions(0x7777)));
    // 2 * 1024 * 1024 + 5 = 2097157 bytes, the size the listing must report and the download must
    // reproduce.
    QVERIFY(makeTestFile(root_ + "/pub/served file.bin", 2 * 1024 * 1024 + 5, 31));
    // The server reads this file as another user, so group and others need read access.
    QVERIFY(QFile::setPermissions(root_ + "/pub/served file.bin", everyoneReads));
    // The target is relative, so the link resolves inside pub wherever the temporary folder lies,
    // and the listing should report it as a link.
    QVERIFY(QFile::link("served file.bin", root_ + "/pub/a link"));
}

void tst_FtpControlVsftpd::session_data()
{
    // Supplies the host and passive columns that session fetches.
    addHostAndModeRows();
}

void tst_FtpControlVsftpd::session()
{
    QFETCH(QString, host);
    QFETCH(bool, passive);
    // anonymousWrite is what lets the anonymous login create, store, rename and delete under
    // upload.
    VsftpdPeer peer(root_, {.host = host, .anonymousWrite = true});
    QVERIFY_PEER(peer);
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    ftp.HostAddress = peer.host();
    ftp.HostPort = peer.port();
    ftp.LoginUser = "anonymous";
    ftp.LoginPassword = "guest@";
    ftp.UsePassive = passive;
    ftp.TimeoutSeconds = 20;
    QVERIFY_FTP(ftp.OpenSession());
    // An anonymous login starts at the served root, reported as "/".
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/"));

    QVERIFY_FTP(ftp.ChangeFolder("pub"));
    QVERIFY_FTP(ftp.ListFolder(""));
    // Only the three real entries come back; the "." and ".." lines of the listing are left out.
    QCOMPARE(events.names(), (QStringList{"a link", "inner", "served file.bin"}));
    QCOMPARE(events.entry("inner")->kind, int(entryFolder));
    QCOMPARE(events.entry("a link")->kind, int(entryLink));
    QCOMPARE(events.entry("served file.bin")->size, 2 * 1024 * 1024 + 5);
    // Only the calendar day is compared, because a Unix listing line gives a recent file's time to
    // the minute and no further.
    QCOMPARE(events.entry("served file.bin")->date.date(), QFileInfo(root_ + "/pub/served file.bin").lastModified().date());

    const QString local = dir_->filePath("got.bin");
    QVERIFY_FTP(ftp.DownloadFile("served file.bin", 0, local));
    QCOMPARE(sha256OfFile(local), sha256OfFile(root_ + "/pub/served file.bin"));
    // Resume with REST from a partial copy.
    const QByteArray whole = readWholeFile(local);
    // The local copy is cut to 777777 bytes, and the download restarts at that offset. The
    // remaining 2097157 - 777777 = 1319380 bytes must land after the kept part for the file to
    // equal the whole again.
    QVERIFY(writeWholeFile(local, whole.left(777777)));
    QVERIFY_FTP(ftp.DownloadFile("served file.bin", 777777, local));
    QCOMPARE(readWholeFile(local), whole);

    QVERIFY_FTP(ftp.ChangeFolder("/upload"));
    QVERIFY_FTP(ftp.MakeFolder("made"));
    QVERIFY_FTP(ftp.ChangeFolder("made"));
    // The false flag asks for a plain store from offset 0, which replaces any existing file.
    QVERIFY_FTP(ftp.UploadFile(local, 0, "put.bin", false));
    QCOMPARE(readWholeFile(root_ + "/upload/made/put.bin"), whole);
    // The server copy is cut to 100000 bytes. The upload then sends the local file from byte
    // 100000 with append set, so only the missing tail travels.
    QVERIFY(QFile::resize(root_ + "/upload/made/put.bin", 100000));
    QVERIFY_FTP(ftp.UploadFile(local, 100000, "put.bin", true));
    QCOMPARE(readWholeFile(root_ + "/upload/made/put.bin"), whole);

    // The text has LF line ends; in ASCII mode the round trip to this Unix server and back must
    // leave the bytes unchanged on both sides.
    ftp.TransferType = transferAscii;
    const QByteArray text = "first line\nsecond line\n";
    QVERIFY(writeWholeFile(dir_->filePath("text.txt"), text));
    QVERIFY_FTP(ftp.UploadFile(dir_->filePath("text.txt"), 0, "text.txt", false));
    QCOMPARE(readWholeFile(root_ + "/upload/made/text.txt"), text);
    QVERIFY_FTP(ftp.DownloadFile("text.txt", 0, dir_->filePath("text back.txt")));
    QCOMPARE(readWholeFile(dir_->filePath("text back.txt")), text);
    ftp.TransferType = transferBinary;

    QVERIFY_FTP(ftp.RenameItem("put.bin", "renamed.bin"));
    QVERIFY(QFile::exists(root_ + "/upload/made/renamed.bin"));
    QVERIFY_FTP(ftp.RemoveFile("renamed.bin"));
    QVERIFY_FTP(ftp.RemoveFile("text.txt"));
    // A raw CDUP moves from /upload/made to its parent; ServerFolder must follow even though the
    // engine did not choose the command.
    QVERIFY_FTP(ftp.SendRawCommand("CDUP"));
    QCOMPARE(ftp.ServerFolder(), QStringLiteral("/upload"));
    // RemoveFolder succeeds here only because both files in made were removed first.
    QVERIFY_FTP(ftp.RemoveFolder("made"));
    QVERIFY(!QFile::exists(root_ + "/upload/made"));
    // A refused command fails with the server's words.
    const FtpResult refused = ftp.RemoveFolder("no such folder");
    // A refusal is reported as serverRefusedError, with the description starting with the server's
    // reply code.
    QCOMPARE(refused.code, serverRefusedError);
    QVERIFY(refused.description.startsWith("550"));
    QVERIFY_FTP(ftp.CloseSession());
}

QUENMAR_TEST_MAIN(tst_FtpControlVsftpd)
#include "tst_ftpcontrolvsftpd.moc"
