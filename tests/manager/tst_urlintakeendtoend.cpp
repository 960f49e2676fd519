#include "engine/downloadforms.h"
#include "manager/frmmain.h"
#include "manager/frmurl.h"
#include "manager/settingsholder.h"
#include "platform/ui/scriptedprompts.h"
#include "shared/storedsettings.h"
#include "shared/modsettings.h"
#include "tests/peers/nginxpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/testenvironment.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {


void store(const char* name, const QString& text)
{
    QVERIFY(storeSetting(name, text.toStdString()));
}

int completedRowOf(const frmMain& main, const QString& url)
{
    const DownloadList& rows = main.lstComplete->rows();
    for (int i = 0; i < rows.count(); ++i) {
        if (rows.row(i)->cell(engine::Column::Url) == url)
            return i;
    }
    return -1;
}

} // namespace

class TestUrlIntakeEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void typedUrlIsDownloadedIntoTheDateFolder()
    {
        QTemporaryDir served;
        QTemporaryDir target;
        QVERIFY(makeTestFile(served.filePath("pkg.zip"), 3 * 1024 * 1024 + 17, 7));
        NginxPeer nginx({.documentRoot = served.path()});
        QVERIFY_PEER(nginx);

        // Stored as the settings window stores them: download now, into a sub-folder by date.
        store("DownloadNowOption", "True");
        store("DownloadPromptOption", "False");
        store("SaveFileInfo", "True");
        store("UseDate", "True");
        store("ParentDir", target.path());
        store("PromptDone", "0");
        frmMain main;
        SettingsHolder::install();
        LoadRegSettings();
        QVERIFY(DestFileInfo && DestByDate);
        // Not the first URL of this run, which would go to the save-as prompt.
        UrlAddedThisRun = true;

        platform::ui::ScriptedPrompts noPrompts;
        const QString url = nginx.url("/pkg.zip");
        frmURL& window = frmURL::instance();
        window.show();
        window.txtURL->setEditText(url);
        window.cmdOK->click();
        QVERIFY(!frmURL::isLoaded());

        QTRY_VERIFY_WITH_TIMEOUT(completedRowOf(main, url) >= 0, 30000);
        const QString saved = QDir(target.path()).filePath(QDate::currentDate().toString("d-M-yyyy") + "/pkg.zip");
        QCOMPARE(main.lstComplete->rows().row(completedRowOf(main, url))->cell(engine::Column::SavePath), saved);
        QCOMPARE(main.lstMain->rows().count(), 0);
        QCOMPARE(sha256OfFile(saved), sha256OfFile(served.filePath("pkg.zip")));

        UnloadDownloadWindows();
        setSettingsIniReader({});
    }

    // Links of one server handed over one after another, with a failed download of that server
    // in the queue: exactly as many download at once as the limit says, the rest wait in the
    // queue, and once the server is free again the next link starts.
    void perServerLimitRunsExactlyTheLimit()
    {
        QTemporaryDir served;
        QTemporaryDir target;
        constexpr int links = 6;
        constexpr qint64 size = 160 * 1024;
        for (int i = 0; i < links; ++i)
            QVERIFY(makeTestFile(served.filePath(QString("f%1.bin").arg(i)), size, quint64(30 + i)));
        NginxPeer nginx({.documentRoot = served.path(), .limitRate = 64 * 1024});
        QVERIFY_PEER(nginx);
        store("DownloadNowOption", "True");
        store("DownloadPromptOption", "False");
        store("SaveSameDir", "True");
        store("SaveFileInfo", "False");
        store("TextSameDir", target.path());
        store("PromptDone", "0");
        store("LimitHTTP", "2");
        frmMain main;
        SettingsHolder::install();
        LoadRegSettings();
        UrlAddedThisRun = true;
        platform::ui::ScriptedPrompts noPrompts;
        const DownloadList& queue = main.lstMain->rows();
        const auto link = [&](int i) { return nginx.url(QString("/slow/f%1.bin").arg(i)); };

        frmURL::instance().DownLoadURL(nginx.url("/slow/missing.bin"));
        QTRY_COMPARE_WITH_TIMEOUT(queue.row(0)->cell(engine::Column::Percent), QString("0 %"), 30000);
        QVERIFY(runningDownloadUrls().isEmpty());

        int most = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { most = std::max(most, int(runningDownloadUrls().size())); });
        watch.start(5);
        for (int i = 0; i < 5; ++i)
            frmURL::instance().DownLoadURL(link(i));
        QCOMPARE(runningDownloadUrls(), (QStringList{link(0), link(1)}));
        QCOMPARE(queue.count(), 6);
        for (int i = 2; i < 5; ++i) {
            QCOMPARE(queue.row(i + 1)->cell(engine::Column::Url), link(i));
            QCOMPARE(queue.row(i + 1)->cell(engine::Column::Status), QString("Not Downloaded"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(main.lstComplete->rows().count(), 2, 60000);

        frmURL::instance().DownLoadURL(link(5));
        QTRY_COMPARE_WITH_TIMEOUT(main.lstComplete->rows().count(), 3, 60000);
        QCOMPARE(most, 2);
        for (int i : {0, 1, 5}) {
            const QString name = QString("f%1.bin").arg(i);
            QVERIFY(completedRowOf(main, link(i)) >= 0);
            QCOMPARE(sha256OfFile(QDir(target.path()).filePath(name)), sha256OfFile(served.filePath(name)));
        }
        QCOMPARE(queue.count(), 4);

        UnloadDownloadWindows();
        setSettingsIniReader({});
    }
};

QUENMAR_TEST_MAIN(TestUrlIntakeEndToEnd)
#include "tst_urlintakeendtoend.moc"
