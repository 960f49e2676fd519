/*
 * Lays out the main window's panel: a title band for dragging, three window buttons, a two-row
 * toolbar of ten commands, Show and Hide commands for the queue and completed lists, and an About
 * page with its Close button. Each command is added with its name and caption at a rectangle given
 * in window coordinates. at() shifts each rectangle up by MainMovieTop.
 */
#include "manager/mainmovie.h"

#include "platform/ui/moviepanel.h"

#include <QAbstractButton>

using platform::ui::MoviePanel;

namespace {

// Window coordinates to the panel's own.
QRect at(int left, int top, int width, int height)
{
    // Only the top moves. A window y of 62 becomes 62 minus MainMovieTop inside the panel.
    return QRect(left, top - MainMovieTop, width, height);
}

struct Command {
    const char* command;
    const char* caption;
};

} // namespace

void buildMainMovie(MoviePanel& panel)
{
    panel.setTitleBand(at(0, 0, 630, 52), QStringLiteral("IDC_FS_drag"));
    const Command windowButtons[] = {
        {"IDC_FS_minimize", "\u2013"}, {"IDC_FS_tray", "\u25BE"}, {"IDC_FS_close", "\u2715"}};
    // Tips are matched to windowButtons by index. Both arrays must keep the same order and hold
    // three entries, the loop's bound.
    const char* windowTips[] = {"Minimize", "Hide to the notification area", "Close"};
    // The buttons are 30 wide and stepped 34 apart, which gives x values of 520, 554 and 588.
    for (int i = 0; i < 3; ++i)
        panel.addCommand(QString::fromLatin1(windowButtons[i].command), QString::fromUtf8(windowButtons[i].caption),
                         at(520 + i * 34, 11, 30, 30), MoviePanel::Look::Glyph)
            ->setToolTip(QString::fromLatin1(windowTips[i]));

    const Command toolbar[2][5] = {
        {{"IDC_FS_AddURL", "Add URL"}, {"IDC_FS_ReDownload", "Re-Download"}, {"IDC_FS_PauseAll", "Pause All"},
         {"IDC_FS_ResumeAll", "Resume All"}, {"IDC_FS_StopAll", "Stop All"}},
        {{"IDC_FS_Schedule", "Schedule"}, {"IDC_FS_Settings", "Settings"}, {"IDC_FS_launchFTP", "FTP Client"},
         {"IDC_FS_UserGuide", "User's Guide"}, {"IDC_FS_about", "About"}},
    };
    // Each cell is 112 by 30 and is stepped 122 across and 36 down. The fifth column of the second
    // row therefore sits at (504, 98).
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column)
            panel.addCommand(QString::fromLatin1(toolbar[row][column].command),
                             QString::fromLatin1(toolbar[row][column].caption),
                             at(16 + column * 122, 62 + row * 36, 112, 30));

    panel.addCaption(QStringLiteral("Queue"), at(16, 142, 60, 24));
    panel.addCommand(QStringLiteral("IDC_FS_ShowB"), QStringLiteral("Show"), at(76, 142, 50, 24),
                     MoviePanel::Look::Flat);
    panel.addCommand(QStringLiteral("IDC_FS_HideB"), QStringLiteral("Hide"), at(128, 142, 50, 24),
                     MoviePanel::Look::Flat);
    panel.addCaption(QStringLiteral("Completed"), at(216, 142, 84, 24));
    panel.addCommand(QStringLiteral("IDC_FS_ShowC"), QStringLiteral("Show"), at(300, 142, 50, 24),
                     MoviePanel::Look::Flat);
    panel.addCommand(QStringLiteral("IDC_FS_HideC"), QStringLiteral("Hide"), at(352, 142, 50, 24),
                     MoviePanel::Look::Flat);

    panel.setAboutPage(at(16, 175, 600, 336), QStringLiteral("About"),
                       QStringLiteral("A download manager: it takes HTTP and FTP links typed in, dropped on the "
                                      "queue or handed over by the browser, fetches each file in a window of its "
                                      "own, over several connections where the server allows, pauses and resumes "
                                      "them, and can start the queue at a scheduled time.\n\n"
                                      "The queue and the completed downloads are kept from one run to the next."));
    // Close belongs to the About page rather than the main panel, and it sits inside that page's
    // rectangle near its lower right.
    panel.addCommand(QStringLiteral("IDC_FS_closeAbout"), QStringLiteral("Close"), at(506, 466, 96, 30),
                     MoviePanel::Look::Button, MoviePanel::Page::About);
}
