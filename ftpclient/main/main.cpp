// Ostrevy: the FTP client. The main window's load handler is the whole start-up and its unload
// handler the whole shutdown; the program ends when that shutdown has run.

#include "ftpclient/frmmain.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialoganswers.h"
#include "platform/ui/terminationwatch.h"
#include "shared/damagedfilenotice.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Hidden to the notification area the program runs on.
    QApplication::setQuitOnLastWindowClosed(false);
    // A damaged stored file is kept aside and the user is told; the registry's are looked at now,
    // not first at their next write.
    const DamagedFileNotice damagedFileNotice;
    platform::setAsideDamagedHives();
    // Only tests running the program offscreen ask for this.
    const auto dialogAnswers = platform::ui::DialogAnswers::fromEnvironment();
    frmMain window;
    QObject::connect(&window, &frmMain::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Logout, shutdown or a kill ends the program the way its Exit command does.
    platform::ui::TerminationWatch termination;
    QObject::connect(&termination, &platform::ui::TerminationWatch::terminationRequested, &window,
                     [&window] { window.Form_Unload(); });
    window.Form_Load();
    // A termination during the start-up has already run the shutdown; the loop would never end.
    if (window.isUnloaded())
        return 0;
    window.show();
    return app.exec();
}
