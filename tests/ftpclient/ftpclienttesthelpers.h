#pragma once

// Helpers of the FTP client's tests: a loaded main window with a recording notification area
// and a home folder of its own, stored settings, and what the lists show.

#include "ftpclient/filelistview.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/ftpsettings.h"
#include "shared/cregister.h"
#include "tests/peers/testfiles.h"
#include "tests/support/recordingtraybackend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

inline void storeFtpSetting(const char* name, const QString& value)
{
    QVERIFY(CRegister().REGSaveSetting(HKEY_LOCAL_MACHINE, FtpSettingsKey, name, value.toStdString()));
}

inline void forgetFtpSetting(const char* name)
{
    CRegister().REGDeleteSetting(HKEY_LOCAL_MACHINE, FtpSettingsKey, name);
}

// Sets HOME (the local pane's start folder) and XDG_DATA_HOME (the trash) to folders of the test
// for as long as it lives.
class TestHome {
public:
    TestHome()
        : oldHome_(qgetenv("HOME")), oldDataHome_(qgetenv("XDG_DATA_HOME"))
    {
        QDir().mkpath(home());
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir_.filePath("share")));
    }
    ~TestHome()
    {
        qputenv("HOME", oldHome_);
        qputenv("XDG_DATA_HOME", oldDataHome_);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString home() const { return dir_.filePath("home"); }
    // The home folder as the local pane shows it.
    QString folder() const { return home() + '/'; }
    QString trashFiles() const { return dir_.filePath("share/Trash/files"); }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    QByteArray oldDataHome_;
};

// Writes the file, making its folder first.
inline void writeTestFile(const QString& path, const QByteArray& bytes = "x")
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(writeFileBytes(path, bytes));
}

// tray, when given, receives the notification area the window uses, for pressing its icon.
inline std::unique_ptr<frmMain> loadedWindow(RecordingTrayBackend::Log& trayLog, RecordingTrayBackend** tray = nullptr)
{
    auto backend = std::make_unique<RecordingTrayBackend>(trayLog);
    if (tray)
        *tray = backend.get();
    auto window = std::make_unique<frmMain>(std::move(backend));
    window->Form_Load();
    return window;
}

// Fills the quick-connect boxes for a server on 127.0.0.1.
inline void fillQuickConnect(frmMain& window, quint16 port, const QString& user, const QString& password)
{
    window.txtQaddress->setText("127.0.0.1");
    window.txtQport->setText(QString::number(port));
    window.txtQuser->setText(user);
    window.txtQpassword->setText(password);
}

inline QStringList rowTexts(const FileListView* list)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->text(row);
    return texts;
}

inline int rowOf(const FileListView* list, const QString& name)
{
    return int(rowTexts(list).indexOf(name));
}

inline QStringList logLines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Lets events run until done() holds or the time is up; whether it held.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(10);
    return done();
}
