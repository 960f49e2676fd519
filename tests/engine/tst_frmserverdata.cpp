#include "engine/frmserverdata.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

class TestFrmServerData : public QObject {
    Q_OBJECT

private slots:
    void copiesTranscriptToClipboard_data();
    void copiesTranscriptToClipboard();
    void oneWindowShowsTheLastTranscript();
    void closingUnloadsTheWindow_data();
    void closingUnloadsTheWindow();
};

void TestFrmServerData::copiesTranscriptToClipboard_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::newRow("reply lines") << "HTTP/1.1 200 OK\nContent-Length: 10\n\n220 ready";
    QTest::newRow("empty") << "";
}

void TestFrmServerData::copiesTranscriptToClipboard()
{
    QFETCH(QString, transcript);
    FakeFrontEnd frontEnd;
    frmServerData dialog;
    dialog.txtServerData->setPlainText(transcript);
    QApplication::clipboard()->setText(QStringLiteral("before"));

    QTest::mouseClick(dialog.cmdCopyClip, Qt::LeftButton);

    QCOMPARE(QApplication::clipboard()->text(), transcript);
}

void TestFrmServerData::oneWindowShowsTheLastTranscript()
{
    FakeFrontEnd frontEnd;
    frmServerData& first = frmServerData::instance();
    first.txtServerData->setPlainText(QStringLiteral("first download"));
    first.show();
    frmServerData& second = frmServerData::instance();
    second.txtServerData->setPlainText(QStringLiteral("second download"));
    second.show();

    QCOMPARE(&second, &first);
    QCOMPARE(second.txtServerData->toPlainText(), QStringLiteral("second download"));
    QCOMPARE(frontEnd.skinnedWindows.size(), std::size_t(1));
    second.close();
}

void TestFrmServerData::closingUnloadsTheWindow_data()
{
    QTest::addColumn<bool>("exitButton");
    QTest::newRow("exit button") << true;
    QTest::newRow("window frame") << false;
}

void TestFrmServerData::closingUnloadsTheWindow()
{
    QFETCH(bool, exitButton);
    FakeFrontEnd frontEnd;
    QPointer<frmServerData> window = &frmServerData::instance();
    window->show();

    if (exitButton)
        QTest::mouseClick(window->cmdExit, Qt::LeftButton);
    else
        QVERIFY(window->close());

    QTRY_VERIFY(window.isNull());
    QVERIFY(&frmServerData::instance() != nullptr);
    frmServerData::instance().close();
}

QUENMAR_TEST_MAIN(TestFrmServerData)
#include "tst_frmserverdata.moc"
