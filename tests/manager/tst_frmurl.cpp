#include "engine/downloadforms.h"
#include "engine/frmdownload.h"
#include "manager/destinationrules.h"
#include "manager/frmfile.h"
#include "manager/frmmain.h"
#include "manager/frmurl.h"
#include "manager/settingsholder.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/modsettings.h"
#include "tests/support/downloadtesthelpers.h"
#include "tests/support/fakefrontend.h"
#include "tests/support/saveasanswer.h"
#include "tests/support/testenvironment.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QLineEdit>
#include <QUrl>

using platform::ui::Answer;
using platform::ui::Icon;
using platform::ui::ScriptedPrompts;

namespace {

enum class Option { Prompt, Now, Later, None };

void setOption(Option option)
{
    DownloadPromptOption = option == Option::Prompt;
    DownloadNowOption = option == Option::Now;
    DownloadLaterOption = option == Option::Later;
}

void setSaveTo(bool lastDir, bool sameDir, bool fileType, bool fileInfo)
{
    DestLastDir = lastDir;
    DestSameDir = sameDir;
    DestFileType = fileType;
    DestFileInfo = fileInfo;
}

void setSubFolder(bool server, bool date, bool ext)
{
    DestByServer = server;
    DestByDate = date;
    DestByExt = ext;
}

// A front end whose list puts new rows first, as a sorted list may.
class FrontInsertingEnd : public FakeFrontEnd {
public:
    engine::RowHandle addQueueRow(int icon, const QStringList& cells) override
    {
        auto row = std::make_shared<FakeRow>(icon, cells, &queue);
        queue.insert(queue.begin(), row);
        return row;
    }
};

} // namespace

class TestFrmUrl : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    SilentServer server_;
    std::unique_ptr<frmMain> main_;
    std::unique_ptr<ScriptedPrompts> noPrompts_;

    QString url(const QString& path) const { return server_.url("http", path); }
    QString in(const QString& relative) const { return dir_.filePath(relative); }
    const DownloadList& queue() const { return main_->lstMain->rows(); }
    QStringList row(int index) const { return queue().row(index)->cells(); }
    frmURL& intake() { return frmURL::instance(); }

    void addRunningRow(const QString& rowUrl, const QString& percent)
    {
        main_->addQueueRow(1, {in("x"), percent, "N/A", "N/A", "N/A", rowUrl});
    }

    static frmDownload* windowOf(const engine::RowHandle& row)
    {
        for (int i = 0; i < DownloadFormCount; ++i)
            if (DownloadForms(i).isLoaded() && DownloadForms(i).lstItem == row)
                return &DownloadForms(i);
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        main_ = std::make_unique<frmMain>();
        SettingsHolder::instance().load();
    }

    void init()
    {
        noPrompts_ = std::make_unique<ScriptedPrompts>();
        UrlAddedThisRun = true;
        ClipboardMonitoring = false;
        setOption(Option::Now);
        setSaveTo(true, false, false, false);
        setSubFolder(true, false, false);
        DestSameDirPath.clear();
        DestParentDir.clear();
        QDir().mkpath(in("Down"));
        LastSavePath = in("Down/b.exe");
        SettingsHolder& settings = SettingsHolder::instance();
        settings.stored.setText(Setting::MonitorTypes, DefaultMonitorTypes);
        settings.stored.setText(Setting::MonitorServer, DefaultMonitorServers);
        settings.stored.setText(Setting::LimitHTTP, "3");
        settings.stored.setText(Setting::LimitFTP, "3");
        settings.fileTypes.clear();
    }

    void cleanup()
    {
        UnloadDownloadWindows();
        if (frmFile::instance().isLoaded())
            frmFile::instance().cmdCancel->click();
        main_->lstMain->rows().clear();
        main_->lstComplete->rows().clear();
        noPrompts_.reset();
    }

    void invalidUrlsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString invalid = "Invalid URL";
        const QString invalidFile = "Invalid File URL...";
        QTest::newRow("no scheme") << "www.host/a.zip" << invalid;
        QTest::newRow("other scheme") << "https://host/a.zip" << invalid;
        QTest::newRow("http alone") << "http://" << invalid;
        QTest::newRow("ftp alone") << "FTP://" << invalid;
        QTest::newRow("text before") << "see http://h/a.zip" << invalid;
        QTest::newRow("control character") << "http://h/a\x01.zip" << invalid;
        QTest::newRow("line break") << "http://h/a.zip\n" << invalid;
        QTest::newRow("ftp no file") << "ftp://x" << invalidFile;
        QTest::newRow("no path") << "http://host" << invalidFile;
        QTest::newRow("folder") << "http://host/dir/" << invalidFile;
        QTest::newRow("no extension") << "http://host/readme" << invalidFile;
        QTest::newRow("query in extension") << "http://host/a.zip?id=1" << invalidFile;
        QTest::newRow("backslash in name") << "http://host/a\\b.zip" << invalidFile;
    }
    void invalidUrlsAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        UrlAddedThisRun = false;
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        intake().DownLoadURL(text);
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QCOMPARE(prompts.asked()[0].text, message);
        QCOMPARE(prompts.asked()[0].icon, Icon::Warning);
        QCOMPARE(prompts.asked()[0].title, QString(message == "Invalid URL" ? QCoreApplication::applicationName()
                                                                            : QString("Inavlid URL")));
        QCOMPARE(queue().count(), 0);
        QVERIFY(frmURL::isLoaded());
        QCOMPARE(intake().txtURL->currentText(), text);
        QVERIFY(!UrlAddedThisRun);
    }

    void firstUrlAlwaysPrompts_ThenTheOptionRules()
    {
        UrlAddedThisRun = false;
        setOption(Option::Later);
        auto seen = answerSaveAs(in("Down/first.zip"));
        intake().DownLoadURL("HTTP://Host/first.ZIP");
        QVERIFY(seen->shown);
        QVERIFY(UrlAddedThisRun);
        QVERIFY(!frmURL::isLoaded());
        frmFile::instance().cmdDownLater->click();
        QCOMPARE(queue().count(), 1);
        QCOMPARE(row(0)[0], in("Down/first.zip"));

        intake().DownLoadURL("http://host/second.zip");
        QCOMPARE(queue().count(), 2);
        QCOMPARE(row(1)[0], in("Down/second.zip"));
        QCOMPARE(row(1)[4], QString("Not Downloaded"));
    }

    void newDownloadOptions_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("prompts");
        QTest::addColumn<bool>("started"); // the row made without the prompt
        QTest::newRow("prompt") << int(Option::Prompt) << true << false;
        QTest::newRow("now") << int(Option::Now) << false << true;
        QTest::newRow("later") << int(Option::Later) << false << false;
        QTest::newRow("none on asks") << int(Option::None) << true << false;
    }
    void newDownloadOptions()
    {
        QFETCH(int, option);
        QFETCH(bool, prompts);
        QFETCH(bool, started);
        setOption(Option(option));
        std::shared_ptr<SaveAsSeen> seen;
        if (prompts)
            seen = answerSaveAs(std::nullopt);
        intake().DownLoadURL(url("a.zip"));
        if (prompts) {
            QVERIFY(seen->shown);
            QCOMPARE(queue().count(), 0);
        } else {
            QCOMPARE(queue().count(), 1);
            QCOMPARE(row(0)[0], in("Down/a.zip"));
            QCOMPARE(row(0)[4] != "Not Downloaded", started);
        }
        QVERIFY(!frmURL::isLoaded());
    }

    // What counts against a server's limit is the downloads that windows carry now; the rows that
    // stand in the queue for failed, refused, stopped, queued or finished ones never count.
    void limitCountsRunningDownloads_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<bool>("starts");
        QTest::newRow("failed and refused") << QStringList{"failed", "refused"} << "1" << true;
        QTest::newRow("stopped and failed") << QStringList{"stopped", "failed"} << "1" << true;
        QTest::newRow("queued and finished") << QStringList{"queued", "finished"} << "1" << true;
        QTest::newRow("just started") << QStringList{"started"} << "1" << false;
        QTest::newRow("running, limit 1") << QStringList{"running"} << "1" << false;
        QTest::newRow("running, limit 2") << QStringList{"running", "failed", "queued"} << "2" << true;
        QTest::newRow("running and just started, limit 2") << QStringList{"running", "started"} << "2" << false;
        QTest::newRow("paused") << QStringList{"paused"} << "1" << false;
        QTest::newRow("another server running") << QStringList{"elsewhere"} << "1" << true;
        QTest::newRow("limit 0") << QStringList{} << "0" << false;
        QTest::newRow("limit not a number") << QStringList{} << "many" << false;
    }
    void limitCountsRunningDownloads()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, limit);
        QFETCH(bool, starts);
        SettingsHolder::instance().stored.setText(Setting::LimitHTTP, limit);
        SilentServer elsewhere;
        for (int i = 0; i < rows.size(); ++i) {
            const QString& state = rows[i];
            const QString name = QString("%1-%2.zip").arg(state).arg(i);
            if (state == "queued") {
                AddLaterDownload(url(name), in(name));
            } else if (state == "refused") {
                main_->addQueueRow(1, {"You block this server", "0 %", "N/A", "N/A", "Not Downloaded", url(name)});
            } else if (state == "finished") {
                main_->lstComplete->rows().addRow(4, {in(name), "100%", "1", "1", "Download Success", url(name)});
            } else {
                StartNewDownload(state == "elsewhere" ? elsewhere.url("http", name) : url(name), in(name), -1);
                const engine::RowHandle row = queue().row(queue().count() - 1);
                frmDownload* window = windowOf(row);
                QVERIFY(window);
                if (state == "running" || state == "stopped")
                    row->setCell(engine::Column::Percent, "45%");
                if (state == "failed")
                    window->failDownload("HTTP 404 Not Found");
                else if (state == "stopped")
                    window->StopMe();
                else if (state == "paused")
                    window->Pause_Resume();
            }
        }
        intake().DownLoadURL(url("new.zip"));
        const engine::RowHandle added = queue().row(queue().count() - 1);
        QCOMPARE(added->cell(engine::Column::Url), url("new.zip"));
        QCOMPARE(isRowDownloading(added), starts);
        if (!starts) {
            // Over the limit the URL waits in the queue, as a row queued for later does.
            QCOMPARE(row(queue().count() - 1).mid(0, 5), (QStringList{in("Down/new.zip"), "0%", "N/A", "N/A", "Not Downloaded"}));
            QVERIFY(frmURL::isLoaded());
            QVERIFY(intake().isHidden());
        }
    }

    void refusedServersAndTypesLeaveARow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("excluded server") << "http://update.os.example.com/a.zip" << "You block this server";
        QTest::newRow("excluded by pattern") << "ftp://u:p@www.softshop.example.com/a.zip" << "You block this server";
        QTest::newRow("unmonitored type") << "http://host/a.pdf" << "You block this Extenison";
    }
    void refusedServersAndTypesLeaveARow()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        UrlAddedThisRun = false;
        intake().DownLoadURL(text);
        QCOMPARE(queue().count(), 1);
        QCOMPARE(row(0).mid(0, 6), (QStringList{reason, "0 %", "N/A", "N/A", "Not Downloaded", text}));
        QVERIFY(!UrlAddedThisRun);
        QVERIFY(frmURL::isLoaded());
        QVERIFY(intake().isHidden());
        QCOMPARE(intake().txtURL->currentText(), text);
    }

    void refusalIsWrittenOnItsOwnRow()
    {
        QStringList added;
        QStringList old;
        {
            FrontInsertingEnd sorted;
            sorted.addQueueRow(1, {"/d/old.zip", "0%", "N/A", "N/A", "Not Downloaded", "http://h/old.zip"});
            intake().DownLoadURL("http://host/a.pdf");
            added = sorted.queue[0]->cells.mid(0, 2);
            old = sorted.queue[1]->cells.mid(0, 2);
        }
        engine::setFrontEnd(main_.get());
        QCOMPARE(added, (QStringList{"You block this Extenison", "0 %"}));
        QCOMPARE(old, (QStringList{"/d/old.zip", "0%"}));
    }

    void destinationRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("path");     // of the URL, after the server
        QTest::addColumn<QString>("expected"); // relative to the temp folder
        QTest::addColumn<bool>("started");
        QTest::newRow("last folder") << "last" << "x/a.zip" << "Down/a.zip" << true;
        QTest::newRow("one folder") << "same" << "a.zip" << "Same/a.zip" << true;
        QTest::newRow("one folder, none set") << "same-empty" << "a.zip" << "Down/a.zip" << true;
        QTest::newRow("by type") << "type" << "setup.exe" << "Progs/setup.exe" << true;
        QTest::newRow("by type, no rule: last") << "type" << "a.ZIP" << "Arch/a.ZIP" << true;
        QTest::newRow("by type, no rules") << "type-empty" << "a.zip" << "Down/a.zip" << true;
        QTest::newRow("by extension") << "ext" << "A.ZIP" << "Files/ZIP/A.ZIP" << true;
        QTest::newRow("by extension lower") << "ext" << "b.zip" << "Files/zip/b.zip" << true;
        QTest::newRow("by date") << "date" << "a.zip" << "Files/" + QDate::currentDate().toString("d-M-yyyy")
                                                             + "/a.zip"
                                 << true;
        QTest::newRow("no parent folder queues") << "noparent" << "a.zip" << "Down/a.zip" << false;
        QTest::newRow("missing parent still starts") << "missingparent" << "a.zip" << "Gone/zip/a.zip" << true;
    }
    void destinationRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(bool, started);
        QDir().mkpath(in("Files"));
        if (rule == "last") {
            setSaveTo(true, false, false, false);
        } else if (rule.startsWith("same")) {
            setSaveTo(false, true, false, false);
            DestSameDirPath = rule == "same" ? in("Same") : QString();
        } else if (rule.startsWith("type")) {
            setSaveTo(false, false, true, false);
            if (rule == "type")
                SettingsHolder::instance().fileTypes = {{"exe", in("Progs")}, {"zip", in("Arch")}};
        } else {
            setSaveTo(false, false, false, true);
            DestParentDir = rule == "noparent" ? QString() : rule == "missingparent" ? in("Gone") : in("Files/");
            setSubFolder(false, rule == "date", rule != "date");
        }
        intake().DownLoadURL(url(path));
        QCOMPARE(queue().count(), 1);
        QCOMPARE(row(0)[0], in(expected));
        QCOMPARE(row(0)[4] != "Not Downloaded", started);
        const QString folder = QFileInfo(in(expected)).path();
        if (rule == "ext" || rule == "date")
            QVERIFY(QFileInfo(folder).isDir());
        if (rule == "missingparent")
            QVERIFY(!QFileInfo(in("Gone")).exists()); // only the last level is ever made
    }

    void serverSubFolderDropsLoginAndPort()
    {
        setSaveTo(false, false, false, true);
        setSubFolder(true, false, false);
        DestParentDir = in("Files");
        QDir().mkpath(DestParentDir);
        QString login = url("a.zip");
        login.insert(7, "user:secret@");
        intake().DownLoadURL(login);
        const QString folder = QUrl(url("")).authority();
        QCOMPARE(row(0)[0], in("Files/" + folder + "/a.zip"));
        QVERIFY(QFileInfo(in("Files/" + folder)).isDir());
        // A second URL of the server goes into the folder that is now there.
        intake().DownLoadURL(url("b.zip"));
        QCOMPARE(row(1)[0], in("Files/" + folder + "/b.zip"));
    }

    void subFolderNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "host:8080" << "host:8080";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("dot dot") << ".." << "_";
        QTest::newRow("slashes") << "a/b\\c" << "a_b_c";
        QTest::newRow("control") << QString("a\tb") << "a_b";
    }
    void subFolderNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(safeFolderName(name), folder);
    }

    void serverFolderNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::newRow("http login") << "http://u:p@host:81/a.zip" << "host:81";
        QTest::newRow("ftp login") << "ftp://u:p@host/a.zip" << "host";
        QTest::newRow("at in password") << "http://u:p@x@host/a.zip" << "host";
    }
    void serverFolderNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QCOMPARE(serverFolderName(text), folder);
    }

    void subFolderRuleWithoutKindAsks()
    {
        setSaveTo(false, false, false, true);
        setSubFolder(false, false, false);
        DestParentDir = in("Files");
        auto seen = answerSaveAs(std::nullopt);
        intake().DownLoadURL(url("a.zip"));
        QVERIFY(seen->shown);
    }

    void handedOverUrlIsTakenWhole()
    {
        // Longer than the box holds: the intake takes the URL it is given, not the box's copy.
        const QString text = "http://host/" + QString(40000, 'a') + ".pdf";
        intake().DownLoadURL(text);
        QCOMPARE(queue().count(), 1);
        QCOMPARE(row(0)[0], QString("You block this Extenison"));
        QVERIFY(row(0)[5] == text);
    }

    void secondUrlDuringThePromptIsKept()
    {
        setOption(Option::Prompt);
        bool nestedRan = false;
        // The hand-over arrives while the first URL's save-as dialog is open.
        onNextModal([&](QWidget*) {
            intake().DownLoadURL(url("second.zip"));
            nestedRan = true;
            answerSaveAs(in("Down/first.zip"));
        });
        intake().DownLoadURL(url("first.zip"));
        QVERIFY(nestedRan);
        frmFile& prompt = frmFile::instance();
        QCOMPARE(prompt.txtURL->text(), url("first.zip"));
        QCOMPARE(prompt.pendingUrls(), QStringList{url("second.zip")});
        auto second = answerSaveAs(in("Down/second.zip"));
        prompt.cmdDownLater->click();
        QTRY_VERIFY(second->shown);
        prompt.cmdDownLater->click();
        QCOMPARE(queue().count(), 2);
        QCOMPARE(row(0)[5], url("first.zip"));
        QCOMPARE(row(1)[5], url("second.zip"));
    }

    void droppedUrlRunsTheIntake()
    {
        setOption(Option::Later);
        QMimeData dropped;
        dropped.setText(url("dropped.zip"));
        emit main_->lstMain->OLEDragDrop(&dropped);
        QCOMPARE(queue().count(), 1);
        QCOMPARE(row(0)[5], url("dropped.zip"));
        QCOMPARE(row(0)[0], in("Down/dropped.zip"));
    }

    void loadFillsHistoryAndClipboard()
    {
        setOption(Option::Later);
        intake().DownLoadURL("http://h/ok.zip"); // an accepted URL unloads the window
        QVERIFY(!frmURL::isLoaded());
        addRunningRow("http://h/queued.zip", "0%");
        main_->lstComplete->rows().addRow(4, {in("d"), "100%", "1", "1", "Done", "http://h/done.zip"});
        ClipboardMonitoring = true;
        QGuiApplication::clipboard()->setText("  see http://h/a.zip \n");

        frmURL& fresh = intake();
        QCOMPARE(fresh.txtURL->count(), 3);
        QCOMPARE(fresh.txtURL->itemText(0), QString("http://h/ok.zip"));
        QCOMPARE(fresh.txtURL->itemText(1), QString("http://h/queued.zip"));
        QCOMPARE(fresh.txtURL->itemText(2), QString("http://h/done.zip"));
        QCOMPARE(fresh.txtURL->currentText(), QString("see http://h/a.zip"));
        QCOMPARE(fresh.txtURL->lineEdit()->selectedText(), QString("see http://h/a.zip"));
        {
            ScriptedPrompts prompts;
            prompts.answer(Answer::Ok);
            fresh.cmdOK->click();
            QCOMPARE(prompts.asked().at(0).text, QString("Invalid URL"));
        }

        // Without monitoring the clipboard stays out of the box.
        fresh.DownLoadURL("http://h/ok2.zip");
        ClipboardMonitoring = false;
        QCOMPARE(intake().txtURL->currentText(), QString());
    }

    void historyHidesPasswordsButKeepsTheWholeUrl()
    {
        setOption(Option::Later);
        if (frmURL::isLoaded())
            intake().reject(); // the next use loads the history afresh
        const QString withPassword = QStringLiteral("ftp://joe:s3cret@127.0.0.1/pub/a.zip");
        main_->lstComplete->rows().addRow(4, {in("d"), "100%", "1", "1", "Done", withPassword});
        addRunningRow("http://h/plain.zip", "0%");

        frmURL& fresh = intake();
        QCOMPARE(fresh.txtURL->count(), 2);
        for (int i = 0; i < fresh.txtURL->count(); ++i)
            QVERIFY2(!fresh.txtURL->itemText(i).contains("s3cret"), qPrintable(fresh.txtURL->itemText(i)));
        const int entry = fresh.txtURL->findText("ftp://joe:***@127.0.0.1/pub/a.zip");
        QVERIFY(entry >= 0);
        QCOMPARE(fresh.txtURL->itemText(fresh.txtURL->findText("http://h/plain.zip")), QString("http://h/plain.zip"));

        // The entry chosen downloads the URL it stands for, password and all.
        fresh.txtURL->setCurrentIndex(entry);
        QVERIFY(!fresh.txtURL->lineEdit()->text().contains("s3cret"));
        fresh.cmdOK->click();
        QCOMPARE(queue().count(), 2);
        QCOMPARE(row(1)[5], withPassword);
        QCOMPARE(row(1)[0], in("Down/a.zip"));
    }

    // The box shows the lists as they are now, while the text typed in it stays as typed: also
    // when the first row comes into empty lists, a row moves on completion, rows go or are sorted.
    void historyFollowsTheListsWithoutTouchingTheText()
    {
        frmURL& window = intake();
        window.show();
        QLineEdit* edit = window.txtURL->lineEdit();
        edit->setText("http://typed/here.zip");
        edit->setSelection(7, 5);
        DownloadList& queued = main_->lstMain->rows();
        DownloadList& completed = main_->lstComplete->rows();
        const auto check = [&](const QStringList& expected) {
            QStringList shown;
            for (int i = 0; i < window.txtURL->count(); ++i)
                shown << window.txtURL->itemText(i);
            QCOMPARE(shown, expected);
            QCOMPARE(edit->text(), QString("http://typed/here.zip"));
            QCOMPARE(edit->selectedText(), QString("typed"));
        };

        addRunningRow("http://h/b.zip", "0%");
        check({"http://h/b.zip"});
        addRunningRow("http://h/a.zip", "0%");
        completed.addRow(4, {in("c"), "100%", "1", "1", "Done", "http://h/c.zip"});
        check({"http://h/b.zip", "http://h/a.zip", "http://h/c.zip"});
        main_->moveToCompleted(queued.row(0));
        check({"http://h/a.zip", "http://h/c.zip", "http://h/b.zip"});
        addRunningRow("ftp://u:pw@h/d.zip", "0%");
        queued.sort(6, Qt::DescendingOrder);
        check({"http://h/a.zip", "ftp://u:***@h/d.zip", "http://h/c.zip", "http://h/b.zip"});
        completed.removeRowAt(0);
        check({"http://h/a.zip", "ftp://u:***@h/d.zip", "http://h/b.zip"});
        queued.clear();
        check({"http://h/b.zip"});
        completed.clear();
        check({});
        window.reject();
    }

    // The entry chosen stands for its whole URL even after its row has moved on.
    void chosenEntryKeepsItsUrlWhenItsRowMoves()
    {
        setOption(Option::Later);
        const QString withPassword = "ftp://joe:s3cret@127.0.0.1/pub/a.zip";
        addRunningRow(withPassword, "0%");
        addRunningRow("http://h/other.zip", "0%");
        frmURL& window = intake();
        window.show();
        window.txtURL->setCurrentIndex(0);
        QCOMPARE(window.txtURL->currentText(), QString("ftp://joe:***@127.0.0.1/pub/a.zip"));
        // The box moves on to the entry that took the row's place.
        main_->moveToCompleted(queue().row(0));
        queue().row(0)->setCell(engine::Column::Url, "http://h/renamed.zip");
        QCOMPARE(window.txtURL->currentText(), QString("ftp://joe:***@127.0.0.1/pub/a.zip"));
        window.cmdOK->click();
        QCOMPARE(queue().count(), 2);
        QCOMPARE(row(1)[5], withPassword);
    }

    // A URL handed over while many rows are queued adds its own entry to the history and
    // fills nothing else in.
    void handOverLeavesTheHistoryAsItIs()
    {
        setOption(Option::Later);
        for (int i = 0; i < 200; ++i)
            addRunningRow(QString("http://h/%1.zip").arg(i), "0%");
        intake().DownLoadURL(url("first.zip"));
        QVERIFY(!frmURL::isLoaded());
        // The next hand-over loads the window again.
        const QAbstractItemModel* history = &main_->urlHistory();
        int inserted = 0;
        int resets = 0;
        // The counting ends with this test: later tests change the lists too.
        QObject counting;
        connect(history, &QAbstractItemModel::rowsInserted, &counting,
                [&](const QModelIndex&, int first, int last) { inserted += last - first + 1; });
        connect(history, &QAbstractItemModel::modelReset, &counting, [&] { ++resets; });
        intake().DownLoadURL(url("second.zip"));
        QCOMPARE(queue().count(), 202);
        QCOMPARE(intake().txtURL->model(), history);
        QCOMPARE(inserted, 1);
        QCOMPARE(resets, 0);
        QCOMPARE(intake().txtURL->count(), 202);
    }

    // Enter and OK take the text as typed: nothing in the history completes it or trades it for
    // an entry that reads alike. An entry chosen from the list stands for its whole URL.
    void typedTextIsTakenAsTyped_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("typed"); // empty: the history's entry is chosen
        QTest::addColumn<bool>("enter");    // else OK is clicked, which takes the focus from the box
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("taken");
        const QString withPassword = "ftp://joe:s3cret@127.0.0.1/pub/a.zip";
        const QString masked = "ftp://joe:***@127.0.0.1/pub/a.zip";
        QTest::newRow("scheme of an entry") << "http://h/old.zip" << "http://" << true << "Invalid URL" << QString();
        QTest::newRow("start of a masked entry") << withPassword << "ftp://jo" << true << "Invalid File URL..."
                                                 << QString();
        QTest::newRow("scheme of an entry, OK") << "http://h/old.zip" << "http://" << false << "Invalid URL"
                                                << QString();
        for (const bool enter : {true, false}) {
            const char* how = enter ? "" : ", OK";
            QTest::addRow("entry in other letters%s", how)
                << "http://h/OLD.zip" << "http://h/old.zip" << enter << QString() << "http://h/old.zip";
            QTest::addRow("masked entry typed out%s", how) << withPassword << masked << enter << QString() << masked;
            QTest::addRow("entry chosen%s", how) << withPassword << QString() << enter << QString() << withPassword;
        }
    }
    void typedTextIsTakenAsTyped()
    {
        QFETCH(QString, history);
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(QString, message);
        QFETCH(QString, taken);
        setOption(Option::Later);
        addRunningRow(history, "0%");
        frmURL& window = intake();
        window.show();
        QApplication::setActiveWindow(&window);
        window.txtURL->setFocus();
        QTRY_VERIFY(window.txtURL->lineEdit()->hasFocus());
        if (typed.isEmpty())
            window.txtURL->setCurrentIndex(0);
        else
            QTest::keyClicks(window.txtURL, typed);
        ScriptedPrompts prompts;
        if (!message.isEmpty())
            prompts.answer(Answer::Ok);
        if (enter)
            QTest::keyClick(window.txtURL, Qt::Key_Return);
        else
            QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        if (!message.isEmpty()) {
            QCOMPARE(prompts.asked().size(), std::size_t(1));
            QCOMPARE(prompts.asked()[0].text, message);
            QCOMPARE(window.txtURL->currentText(), typed);
            QCOMPARE(queue().count(), 1);
            window.reject();
            return;
        }
        QCOMPARE(queue().count(), 2);
        QCOMPARE(row(1)[5], taken);
    }

    void enterRunsTheHandlerOnce()
    {
        ScriptedPrompts prompts;
        prompts.answer(Answer::Ok);
        intake().show();
        intake().txtURL->setEditText("nonsense");
        QTest::keyClick(intake().txtURL, Qt::Key_Return);
        QCOMPARE(prompts.asked().size(), std::size_t(1));
        QVERIFY(intake().isVisible());
        intake().reject();
    }
};

QUENMAR_TEST_MAIN(TestFrmUrl)
#include "tst_frmurl.moc"
