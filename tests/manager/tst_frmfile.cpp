#include "engine/downloadforms.h"
#include "manager/frmfile.h"
#include "manager/settingsholder.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/modsettings.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/saveasanswer.h"
#include "tests/support/testenvironment.h"
#include "tests/support/wholefile.h"

#include <QLineEdit>
#include <QPushButton>

class TestFrmFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    SilentServer server_;
    std::unique_ptr<FakeFrontEnd> front_;
    std::unique_ptr<platform::ui::ScriptedPrompts> noPrompts_;

    QString url(const QString& name) const { return server_.url("http", "dir/" + name); }
    QString target(const QString& name) const { return dir_.filePath(name); }
    frmFile& prompt() { return frmFile::instance(); }

private slots:
    void init()
    {
        front_ = std::make_unique<FakeFrontEnd>();
        noPrompts_ = std::make_unique<platform::ui::ScriptedPrompts>();
        LastSavePath = "/before/x.zip";
    }
    void cleanup()
    {
        UnloadDownloadWindows();
        if (prompt().isLoaded())
            prompt().cmdCancel->click();
        front_.reset();
        noPrompts_.reset();
    }

    void asksAtLoad_BeginStartsTheDownload()
    {
        auto seen = answerSaveAs(target("setup.exe"));
        frmFile::prompt(url("setup.exe"), nullptr);
        QVERIFY(seen->shown);
        QCOMPARE(seen->title, QString("[Save file to?]"));
        QCOMPARE(seen->offeredName, QString("setup.exe"));
        QVERIFY(prompt().isLoaded());
        QVERIFY(prompt().isVisible());
        QCOMPARE(prompt().txtURL->text(), url("setup.exe"));
        QCOMPARE(prompt().txtSaveTo->text(), target("setup.exe"));
        QCOMPARE(LastSavePath, target("setup.exe"));

        prompt().cmdBeginDown->click();
        QVERIFY(!prompt().isLoaded());
        QCOMPARE(front_->queue.size(), std::size_t(1));
        QCOMPARE(front_->queue[0]->cell(engine::Column::SavePath), target("setup.exe"));
        QCOMPARE(front_->queue[0]->cell(engine::Column::Url), url("setup.exe"));
        QVERIFY(front_->queue[0]->cell(engine::Column::Status) != "Not Downloaded");
    }

    // After one URL went to the queue with a click on "Download Later", Enter in the next prompt
    // still begins the download.
    void enterBeginsInEveryPrompt()
    {
        answerSaveAs(target("a.zip"));
        frmFile::prompt(url("a.zip"), nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&prompt()));
        QTest::mouseClick(prompt().cmdDownLater, Qt::LeftButton);
        QCOMPARE(front_->queue.size(), std::size_t(1));

        answerSaveAs(target("b.zip"));
        frmFile::prompt(url("b.zip"), nullptr);
        QVERIFY(QTest::qWaitForWindowActive(&prompt()));
        QVERIFY(prompt().cmdBeginDown->isDefault());
        // The window reopened may report itself active before its focus has come back.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(prompt().cmdBeginDown));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!prompt().isLoaded());
        QCOMPARE(front_->queue.size(), std::size_t(2));
        QCOMPARE(front_->queue[1]->cell(engine::Column::SavePath), target("b.zip"));
        QVERIFY(front_->queue[1]->cell(engine::Column::Status) != "Not Downloaded");
    }

    void laterQueuesTheChosenPath()
    {
        answerSaveAs(target("a.zip"));
        frmFile::prompt(url("a.zip"), nullptr);
        prompt().cmdDownLater->click();
        QVERIFY(!prompt().isLoaded());
        QCOMPARE(front_->queue.size(), std::size_t(1));
        QCOMPARE(front_->queue[0]->cells.mid(0, 6),
                 (QStringList{target("a.zip"), "0%", "N/A", "N/A", "Not Downloaded", url("a.zip")}));
    }

    void cancelDropsTheUrl()
    {
        auto seen = answerSaveAs(std::nullopt);
        frmFile::prompt(url("a.zip"), nullptr);
        QVERIFY(seen->shown);
        QVERIFY(!prompt().isLoaded());
        QVERIFY(!prompt().isVisible());
        QVERIFY(front_->queue.empty());
        QCOMPARE(LastSavePath, QString("/before/x.zip"));

        answerSaveAs(target("a.zip"));
        frmFile::prompt(url("a.zip"), nullptr);
        prompt().cmdCancel->click();
        QVERIFY(!prompt().isLoaded());
        QVERIFY(front_->queue.empty());
    }

    void changeKeepsPathOnCancelAndLastSavePathAlways()
    {
        answerSaveAs(target("a.zip"));
        frmFile::prompt(url("a.zip"), nullptr);

        auto cancelled = answerSaveAs(std::nullopt);
        prompt().cmdChange->click();
        QVERIFY(cancelled->shown);
        QCOMPARE(cancelled->title, QString("Save file to..."));
        QCOMPARE(cancelled->offeredName, QString());
        QCOMPARE(prompt().txtSaveTo->text(), target("a.zip"));

        answerSaveAs(target("other.exe"));
        prompt().cmdChange->click();
        QCOMPARE(prompt().txtSaveTo->text(), target("other.exe"));
        QCOMPARE(LastSavePath, target("a.zip"));
    }

    void buttonsDoNothingWithAnEmptyBox()
    {
        answerSaveAs(target("a.zip"));
        frmFile::prompt(url("a.zip"), nullptr);
        prompt().txtSaveTo->clear();
        prompt().cmdBeginDown->click();
        prompt().cmdDownLater->click();
        QVERIFY(prompt().isLoaded());
        QVERIFY(front_->queue.empty());
    }

    void asksBeforeOverwritingAnExistingFile()
    {
        QVERIFY(writeWholeFile(target("exists.zip"), QByteArray(3, 'x')));
        auto seen = answerSaveAs(target("exists.zip"));
        frmFile::prompt(url("exists.zip"), nullptr);
        QVERIFY(seen->overwriteAsked);
        QCOMPARE(prompt().txtSaveTo->text(), target("exists.zip"));
    }

    void secondUrlWaitsForTheFirst()
    {
        answerSaveAs(target("first.zip"));
        frmFile::prompt(url("first.zip"), nullptr);
        frmFile::prompt(url("second.zip"), nullptr);
        QCOMPARE(prompt().txtURL->text(), url("first.zip"));
        QCOMPARE(prompt().pendingUrls(), QStringList{url("second.zip")});

        auto seen = answerSaveAs(target("second.zip"));
        prompt().cmdDownLater->click();
        QTRY_VERIFY(seen->shown);
        QCOMPARE(seen->offeredName, QString("second.zip"));
        QVERIFY(prompt().isLoaded());
        QCOMPARE(prompt().txtURL->text(), url("second.zip"));
        prompt().cmdDownLater->click();
        QCOMPARE(front_->queue.size(), std::size_t(2));
        QCOMPARE(front_->queue[1]->cell(engine::Column::SavePath), target("second.zip"));
    }

    // The program ends with the prompt open and another URL waiting for it: both stay in the queue
    // as "Download Later" keeps them, the waiting one where the intake would queue it: in the folder
    // of the file chosen last.
    void programEndKeepsTheOpenAndTheWaitingUrl()
    {
        answerSaveAs(target("first.zip"));
        frmFile::prompt(url("first.zip"), nullptr);
        frmFile::prompt(url("second.zip"), nullptr);
        frmFile::keepForLater();
        QVERIFY(!prompt().isLoaded());
        QVERIFY(!prompt().isVisible());
        QVERIFY(prompt().pendingUrls().isEmpty());
        QCOMPARE(front_->queue.size(), std::size_t(2));
        QCOMPARE(front_->queue[0]->cells.mid(0, 6),
                 (QStringList{target("first.zip"), "0%", "N/A", "N/A", "Not Downloaded", url("first.zip")}));
        QCOMPARE(front_->queue[1]->cells.mid(0, 6),
                 (QStringList{target("second.zip"), "0%", "N/A", "N/A", "Not Downloaded", url("second.zip")}));
        // Nothing is prompted for afterwards.
        QTest::qWait(50);
        QVERIFY(!prompt().isLoaded());
    }

    // The program ends while the prompt asks where to save: the URL is kept where the intake would
    // queue it, and the dialog, closed as the program's event loops end, brings up no prompt.
    void programEndDuringTheSaveAsDialog()
    {
        onNextModal([](QWidget* dialog) {
            frmFile::keepForLater();
            qobject_cast<QDialog*>(dialog)->reject();
        });
        frmFile::prompt(url("a.zip"), nullptr);
        QVERIFY(!prompt().isLoaded());
        QVERIFY(!prompt().isVisible());
        QCOMPARE(front_->queue.size(), std::size_t(1));
        QCOMPARE(front_->queue[0]->cells.mid(0, 6),
                 (QStringList{"/before/a.zip", "0%", "N/A", "N/A", "Not Downloaded", url("a.zip")}));
    }
};

QUENMAR_TEST_MAIN(TestFrmFile)
#include "tst_frmfile.moc"
