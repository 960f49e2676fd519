// Ostrevy: the FTP client. The main window's load handler is the whole start-up and its unload
// handler the whole shutdown; the program ends when that shutdown has run.

#include "ftpclient/frmmain.h"
#include "platform/ui/terminationwatch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Hidden to the notification area the program runs on.
    QApplication::setQuitOnLastWindowClosed(false);
    frmMain window;
    QObject::connect(&window, &frmMain::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Logout, shutdown or a kill ends the program the way its Exit command does.
    platform::ui::TerminationWatch termination;
    QObject::connect(&termination, &platform::ui::TerminationWatch::terminationRequested, &window,
                     [&window] { window.Form_Unload(); });
    window.Form_Load();
    window.show();
    return app.exec();
}
