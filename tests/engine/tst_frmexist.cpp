#include "engine/frmexist.h"
#include "tests/support/fakefrontend.h"
#include "platform/ui/skin.h"
#include "shared/modsettings.h"
#include "tests/support/testenvironment.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestFrmExist : public QObject {
    Q_OBJECT

private slots:
    void buttonSetsExistAction_data();
    void buttonSetsExistAction();
    void closingWithoutButtonCancels_data();
    void closingWithoutButtonCancels();
    void skinnedOnLoad();
};

void TestFrmExist::buttonSetsExistAction_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("action");
    QTest::newRow("overwrite") << "cmdOverwrite" << 0;
    QTest::newRow("resume") << "cmdResume" << -1;
    QTest::newRow("cancel") << "Command3" << -2;
}

void TestFrmExist::buttonSetsExistAction()
{
    QFETCH(QString, button);
    FakeFrontEnd frontEnd;
    frmExist dialog;
    auto* pressed = dialog.findChild<QPushButton*>(button);
    QVERIFY(pressed);
    ExistAction = 7;

    // Modal, as the starters show it; the guard ends a dialog that ignored the click.
    QTimer::singleShot(0, pressed, [pressed] { QTest::mouseClick(pressed, Qt::LeftButton); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &dialog, [&dialog] { dialog.done(99); });
    guard.start(5000);
    const int result = dialog.exec();

    QVERIFY(result != 99);
    QTEST(int(ExistAction), "action");
    QVERIFY(!dialog.isVisible());
}

void TestFrmExist::closingWithoutButtonCancels_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("window frame") << false;
    QTest::newRow("escape key") << true;
}

void TestFrmExist::closingWithoutButtonCancels()
{
    QFETCH(bool, escape);
    FakeFrontEnd frontEnd;
    frmExist dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ExistAction = 0;

    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QVERIFY(dialog.close());

    QCOMPARE(int(ExistAction), -2);
    QVERIFY(!dialog.isVisible());
}

void TestFrmExist::skinnedOnLoad()
{
    QTemporaryDir programDir;
    QFile skinFile(programDir.filePath(QStringLiteral("Plemmet.skn")));
    QVERIFY(skinFile.open(QIODevice::WriteOnly));
    skinFile.write("[secondForm]\r\nStyle=QDialog { background: #203040; }\r\n");
    skinFile.close();
    const QByteArray previous = qgetenv("QUENMAR_PROGRAM_DIR");
    qputenv("QUENMAR_PROGRAM_DIR", programDir.path().toLocal8Bit());
    FakeFrontEnd frontEnd;

    frmExist dialog;
    qputenv("QUENMAR_PROGRAM_DIR", previous);

    QCOMPARE(platform::ui::Skin::appliedElement(&dialog), QStringLiteral("secondForm"));
    QCOMPARE(frontEnd.skinnedWindows.size(), std::size_t(1));
    QCOMPARE(frontEnd.skinnedWindows.front().data(), &dialog);
}

QUENMAR_TEST_MAIN(TestFrmExist)
#include "tst_frmexist.moc"
