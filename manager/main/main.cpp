// Harlune: the download manager. The main window's load handler is the whole start-up and its
// unload handler the whole shutdown; the program ends when that shutdown ends the event loops.

#include "manager/frmmain.h"
#include "manager/settingsholder.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialoganswers.h"
#include "platform/ui/displaylossguard.h"
#include "platform/ui/terminationwatch.h"
#include "shared/damagedfilenotice.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Hidden to the notification area or with only a download window closed, the program runs on.
    QApplication::setQuitOnLastWindowClosed(false);
    // A damaged stored file is kept aside and the user is told; the registry's are looked at now,
    // not first at their next write.
    const DamagedFileNotice damagedFileNotice;
    platform::setAsideDamagedHives();
    // Only tests running the program offscreen ask for this.
    const auto dialogAnswers = platform::ui::DialogAnswers::fromEnvironment();
    // The settings loader reads "Settings.ini" into the holder the intake and the engine use.
    SettingsHolder::install();
    frmMain window;
    // Logout, shutdown or a kill ends the program in order, without a question.
    platform::ui::TerminationWatch termination;
    QObject::connect(&termination, &platform::ui::TerminationWatch::terminationRequested, &window,
                     [&window] { window.endOnRequest(); });
    window.Form_Load();
    if (window.isUnloaded())
        return 0;
    window.show();
    // Qt ends the process when the display goes, from wherever the event loop is: what the user
    // gave the program is written first, and nothing is torn down under the boxes still open.
    const platform::ui::DisplayLossGuard displayLoss([&window] { window.saveForSuddenEnd(); });
    return app.exec();
}
