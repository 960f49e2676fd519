#pragma once

// Helpers of the FTP client's tests: a home folder of their own, stored settings, the test
// server's user, and what the windows show.

#include "ftpclient/filelistview.h"
#include "ftpclient/frmexist.h"
#include "ftpclient/ftpicons.h"
#include "platform/ui/skinlabel.h"
#include "ftpclient/frmmain.h"
#include "ftpclient/ftpsettings.h"
#include "shared/cregister.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/peers/testfiles.h"
#include "tests/support/wholefile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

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

// Fills the quick-connect boxes for a server on 127.0.0.1.
inline void fillQuickConnect(frmMain& window, quint16 port, const QString& user, const QString& password)
{
    window.txtQaddress->setText("127.0.0.1");
    window.txtQport->setText(QString::number(port));
    window.txtQuser->setText(user);
    window.txtQpassword->setText(password);
}

// The user of the test servers that may write.
inline const QString testUser = QStringLiteral("bob");
inline const QString testPassword = QStringLiteral("pw");

// pyftpdlib serving root to testUser, shaped by options.
inline std::unique_ptr<PyftpdlibPeer> startUserPeer(const QString& root, PyftpdlibOptions options = {})
{
    options.root = root;
    options.user = testUser;
    options.password = testPassword;
    return std::make_unique<PyftpdlibPeer>(options);
}

// The engine logged in to peer as testUser; false when it did not log in.
inline bool openAsTestUser(platform::ftpengine::FtpControl& ftp, const PyftpdlibPeer& peer)
{
    ftp.HostAddress = peer.host();
    ftp.HostPort = peer.port();
    ftp.LoginUser = testUser;
    ftp.LoginPassword = testPassword;
    return ftp.OpenSession().ok();
}

// The picture of the image list a row shows: 1 file, 2 folder, 3 link; 0 for another.
inline int shownImage(const FileListView* list, int row)
{
    const QIcon shown = list->model().data(list->model().index(row, FileListView::NameColumn), Qt::DecorationRole).value<QIcon>();
    for (int image = 1; image <= 3; ++image)
        if (shown.cacheKey() == lstImageList(image).cacheKey())
            return image;
    return 0;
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

// Selects the rows of these names, and only them.
inline void selectRows(FileListView* list, const QStringList& names)
{
    list->currentView()->clearSelection();
    bool first = true;
    for (const QString& name : names) {
        const int row = rowOf(list, name);
        QVERIFY2(row >= 0, qPrintable(name));
        list->selectRow(row, !first);
        first = false;
    }
}

// The entry of a menu or of one of its submenus by caption.
inline QAction* menuEntry(QMenu* menu, const QString& caption)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == caption)
            return action;
        if (action->menu())
            if (QAction* inner = menuEntry(action->menu(), caption))
                return inner;
    }
    return nullptr;
}

inline void trigger(QMenu* menu, const QString& caption)
{
    QAction* action = menuEntry(menu, caption);
    QVERIFY2(action, qPrintable(caption));
    action->trigger();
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

// Answers each file-exists question as it shows, in order; a question with no answer left is
// cancelled. Tests compare how many were shown.
class ExistAnswers : public QObject {
public:
    struct Reply {
        qint32 answer;
        bool applyToAll = false;
    };

    explicit ExistAnswers(QList<Reply> replies) : replies_(std::move(replies))
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* question = qobject_cast<frmExist*>(QApplication::activeModalWidget());
            if (!question || !question->isVisible())
                return;
            shown << std::pair(question->lblSource->text(), question->lblDestination->text());
            const Reply reply = replies_.isEmpty() ? Reply{frmExist::Cancel} : replies_.takeFirst();
            question->chkAll->setChecked(reply.applyToAll);
            QPushButton* buttons[] = {question->cmdOverwrite, question->cmdResume, question->cmdCancel, question->cmdSkip};
            buttons[-reply.answer]->click();
        });
        poll_.start(10);
    }

    // Source and destination labels of each question shown.
    QList<std::pair<QString, QString>> shown;

private:
    QList<Reply> replies_;
    QTimer poll_;
};
