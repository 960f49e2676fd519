#pragma once

// The base of the FTP client's window tests: what each of them sets up before a test function
// (a notification-area log, a home folder, a folder the test server serves, prompts no test
// expected failing the test) and the windows they open, loaded or logged in to a server.

#include "ftpclient/frmmain.h"
#include "platform/ui/scriptedprompts.h"
#include "tests/ftpclient/ftpclienttesthelpers.h"
#include "tests/peers/pyftpdlibpeer.h"
#include "tests/support/recordingtraybackend.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class FtpClientWindowTest : public QObject {
protected:
    // Whether a test function gets a server folder of its own, or the one a server started for
    // the whole test case serves.
    enum class ServerFolder { Fresh, Kept };

    // Call from init(): a fresh log and home folder, the server folder as asked, and the guard
    // against unexpected prompts.
    void beginFunction(ServerFolder serverFolder = ServerFolder::Fresh)
    {
        trayLog_ = {};
        // The old home gives HOME back before the new one takes it.
        home_.reset();
        home_ = std::make_unique<TestHome>();
        if (serverFolder == ServerFolder::Fresh)
            root_ = std::make_unique<QTemporaryDir>();
        unexpectedPrompts_ = std::make_unique<platform::ui::ScriptedPrompts>();
    }

    // Call from cleanup(), so an unexpected prompt fails the function that caused it.
    void endFunction() { unexpectedPrompts_.reset(); }

    QString serverPath(const QString& name) const { return root_->filePath(name); }
    QString localPath(const QString& name) const { return home_->folder() + name; }

    // pyftpdlib serving the server folder to testUser.
    std::unique_ptr<PyftpdlibPeer> startPeer(PyftpdlibOptions options = {}) const
    {
        return startUserPeer(root_->path(), options);
    }

    // tray, when given, receives the notification area the window uses, for pressing its icon.
    std::unique_ptr<frmMain> loadedWindow(RecordingTrayBackend** tray = nullptr)
    {
        auto backend = std::make_unique<RecordingTrayBackend>(trayLog_);
        if (tray)
            *tray = backend.get();
        auto window = std::make_unique<frmMain>(std::move(backend));
        window->Form_Load();
        return window;
    }

    // A loaded window after a quick connect to 127.0.0.1:port.
    std::unique_ptr<frmMain> connectedWindow(quint16 port, const QString& user, const QString& password)
    {
        auto window = loadedWindow();
        fillQuickConnect(*window, port, user, password);
        window->cmdQConnect_Click();
        return window;
    }

    std::unique_ptr<frmMain> connectedWindow(const PyftpdlibPeer& peer)
    {
        return connectedWindow(peer.port(), testUser, testPassword);
    }

    RecordingTrayBackend::Log trayLog_;
    std::unique_ptr<TestHome> home_ = std::make_unique<TestHome>();
    std::unique_ptr<QTemporaryDir> root_ = std::make_unique<QTemporaryDir>();
    std::unique_ptr<platform::ui::ScriptedPrompts> unexpectedPrompts_;
};
