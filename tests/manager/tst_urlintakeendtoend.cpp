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
};

QUENMAR_TEST_MAIN(TestUrlIntakeEndToEnd)
#include "tst_urlintakeendtoend.moc"
