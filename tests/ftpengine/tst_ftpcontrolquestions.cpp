// Questions of the engine reach the GUI thread while the worker waits for the answer: a new
// password after 530, an account after 332, and an abort while a question is open. And what
// a caller learns when the server's folder is unknown.

#include "tests/ftpengine/ftpcontrolrecorder.h"
#include "tests/support/scriptedftpserver.h"
#include "tests/support/testenvironment.h"

#include <QThread>

using namespace platform::ftpengine;

class tst_FtpControlQuestions : public QObject {
    Q_OBJECT

private slots:
    void passwordRetryAndAccount();
    void abortWhileQuestionIsOpen();
    void unknownFolderSaysWhy();
};

void tst_FtpControlQuestions::passwordRetryAndAccount()
{
    ScriptedFtpServer server([](ScriptedFtpServer::Conversation& c) {
        c.askPassword();
        c.send("530 Login incorrect\r\n");
        c.expect();   // USER again
        c.send("331 Password\r\n");
        if (c.expect() != "PASS better")
            return;
        c.send("332 Account needed\r\n");
        if (c.expect() != "ACCT sales")
            return;
        c.send("230 Welcome\r\n");
        c.answerSetup();
        c.waitForClose();
    });
    FtpControl ftp;
    FtpControlRecorder events(ftp);
    events.passwordAnswers = {"better"};
    events.account = "sales";
    bool onGuiThread = true;
    QObject::connect(&ftp, &FtpControl::PasswordRetry, &ftp,
                     [&](QString&) { onGuiThread = onGuiThread && QThread::currentThread() == ftp.thread(); });
    ftp.HostAddress = "127.0.0.1";
    ftp.HostPort = quint16(server.port());
    ftp.LoginUser = "bob";
    ftp.LoginPassword = "first";
    ftp.TimeoutSeconds = 5;
    QVERIFY_FTP(ftp.OpenSession());
    QCOMPARE(events.passwordQuestions, 1);
    QCOMPARE(events.accountQuestions, 1);
    QVERIFY(onGuiThread);
    QCOMPARE(ftp.EngineState(), int(engineIdle));
    QVERIFY(!events.log.join('\n').contains("better"));
    QVERIFY_FTP(ftp.CloseSession());
}

void tst_FtpControlQuestions::abortWhileQuestionIsOpen()
{
    ScriptedFtpServer server([](ScriptedFtpServer::Conversation& c) {
        c.askPassword();
        c.send("530 Login incorrect\r\n");
        c.waitForClose();
    });
    FtpControl ftp;
    // The user presses Abort while the password prompt is up, then cancels the prompt.
    QObject::connect(&ftp, &FtpControl::PasswordRetry, &ftp, [&](QString& answer) {
        ftp.setAbortRequest(true);
        answer = "too late";
    });
    ftp.HostAddress = "127.0.0.1";
    ftp.HostPort = quint16(server.port());
    ftp.LoginUser = "bob";
    ftp.TimeoutSeconds = 5;
    const FtpResult result = ftp.OpenSession();
    QCOMPARE(result.code, abortedError);
    QCOMPARE(ftp.EngineState(), int(engineNotConnected));
}

void tst_FtpControlQuestions::unknownFolderSaysWhy()
{
    ScriptedFtpServer server([](ScriptedFtpServer::Conversation& c) {
        c.login();
        c.expect();   // CWD
        c.send("250 Changed\r\n");
        c.expect();   // PWD
        c.send("550 PWD not allowed here\r\n");
        c.waitForClose();
    });
    FtpControl ftp;
    QString folder;
    QCOMPARE(ftp.ReadServerFolder(folder).description, QString("Not connected to a server."));
    ftp.HostAddress = "127.0.0.1";
    ftp.HostPort = quint16(server.port());
    ftp.LoginUser = "bob";
    ftp.TimeoutSeconds = 5;
    QVERIFY_FTP(ftp.OpenSession());
    QVERIFY_FTP(ftp.ReadServerFolder(folder));
    QCOMPARE(folder, QString("/"));
    QVERIFY(!ftp.ChangeFolder("/elsewhere").ok());
    // Entered, but where the server will not say: no folder to work in, and why.
    const FtpResult unknown = ftp.ReadServerFolder(folder);
    QVERIFY(!unknown.ok());
    QVERIFY(folder.isEmpty());
    QCOMPARE(unknown.description, QString("550 PWD not allowed here"));
    QVERIFY_FTP(ftp.CloseSession());
    QCOMPARE(ftp.ReadServerFolder(folder).description, QString("Not connected to a server."));
}

QUENMAR_TEST_MAIN(tst_FtpControlQuestions)
#include "tst_ftpcontrolquestions.moc"
