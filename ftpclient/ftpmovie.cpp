/*
 * Lays out the command panel of the FTP window on a MoviePanel: a title band, window buttons, two
 * rows of toolbar commands, show and hide switches for three areas, and an About page. Positions
 * are written in window coordinates and moved into the panel's own by at(). Each command carries a
 * text id beside its caption and tip.
 */
#include "ftpclient/ftpmovie.h"

#include "platform/ui/moviepanel.h"

#include <QAbstractButton>

using platform::ui::MoviePanel;

namespace {

// Window coordinates to the panel's own.
QRect at(int left, int top, int width, int height)
{
    // Only the vertical origin differs, so every top is shifted by FtpMovieTop while left edges
    // are used as they are.
    return QRect(left, top - FtpMovieTop, width, height);
}

struct Command {
    const char* command;
    const char* caption;
    const char* tip;
};

} // namespace

void buildFtpMovie(MoviePanel& panel)
{
    panel.setConnectedTexts(MoviePanel::tr("Connected"), MoviePanel::tr("Not connected"));
    panel.setTitleBand(at(0, 0, 630, 52), QStringLiteral("IDC_FS_drag"));
    // The glyph captions are UTF-8 escapes, which is why these captions go through fromUtf8 while
    // the toolbar ones use fromLatin1.
    const Command windowButtons[] = {{"IDC_FS_minimize", "\u2013", "Minimize"},
                                     {"IDC_FS_tray", "\u25BE", "Hide to the notification area"},
                                     {"IDC_FS_close", "\u2715", "Close"}};
    // The buttons are 34 apart and 30 wide, which leaves 4-pixel gaps, with left edges at 520, 554
    // and 588.
    for (int i = 0; i < 3; ++i)
        panel.addCommand(QString::fromLatin1(windowButtons[i].command), QString::fromUtf8(windowButtons[i].caption),
                         at(520 + i * 34, 11, 30, 30), MoviePanel::Look::Glyph)
            ->setToolTip(QString::fromLatin1(windowButtons[i].tip));

    const Command toolbar[2][6] = {
        {{"IDC_FS_Connect", "Connect", "Connect with a saved site profile"},
         {"IDC_FS_Reconnect", "Q Connect", "Connect with the quick-connect boxes"},
         {"IDC_FS_Disconnect", "Disconnect", "Disconnect from the FTP server"},
         {"IDC_FS_Upload", "Upload", "Send the selected local files"},
         {"IDC_FS_Download", "Download", "Receive the selected remote files"},
         {"IDC_FS_Abort", "Abort", "Stop the running operation"}},
        {{"IDC_FS_CustomCommand", "Command", "Send a command of your own to the server"},
         {"IDC_FS_ClearLog", "Clear Log", "Empty the connection log"},
         {"IDC_FS_options", "Options", "Log, start-up, transfer and firewall options"},
         {"IDC_FS_launchZq", "Downloads", "Switch to the download manager"},
         {"IDC_FS_UserGuide", "Help", "Open the user's guide"},
         {"IDC_FS_about", "About", "About this program"}},
    };
    // Columns step by 98 with a width of 90, so the last column starts at 510 and ends at 600; the
    // two rows sit at tops 60 and 96.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 6; ++column) {
            const Command& entry = toolbar[row][column];
            panel.addCommand(QString::fromLatin1(entry.command), QString::fromLatin1(entry.caption),
                             at(20 + column * 98, 60 + row * 36, 90, 30))
                ->setToolTip(QString::fromLatin1(entry.tip));
        }

    struct Switch {
        const char* panel;
        const char* caption;
        int captionWidth;
    };
    const Switch switches[] = {{"A", "Quick Connect", 108}, {"B", "Files and Log", 104}, {"C", "Command", 76}};
    int left = 20;
    // left tracks the next free x. "Quick Connect" takes 20 to 128, Show sits at 128 and Hide at
    // 174, ending at 218, and adding 106 brings the next caption to 234, 16 past Hide.
    for (const Switch& entry : switches) {
        const QString id = QString::fromLatin1(entry.panel);
        panel.addCaption(QString::fromLatin1(entry.caption), at(left, 138, entry.captionWidth, 24));
        left += entry.captionWidth;
        // Each id joins the prefix and the area letter, as "IDC_FS_ShowA" or "IDC_FS_HideC".
        panel.addCommand(QStringLiteral("IDC_FS_Show") + id, QStringLiteral("Show"), at(left, 138, 44, 24),
                         MoviePanel::Look::Flat);
        panel.addCommand(QStringLiteral("IDC_FS_Hide") + id, QStringLiteral("Hide"), at(left + 46, 138, 44, 24),
                         MoviePanel::Look::Flat);
        left += 90 + 16;
    }

    panel.setAboutPage(at(20, 170, 580, 345), QStringLiteral("About"),
                       QStringLiteral("A two-pane FTP client: your own files on the left, the server's on the "
                                      "right. Connect with the quick-connect boxes or a saved site profile, through "
                                      "a SOCKS firewall when you need one, browse both sides, rename, create and "
                                      "delete, and keep a log of every connection.\n\n"
                                      "The connection log is also written to the log file of the program."));
    // Its top of 470 lies inside the About page's box, which runs from 170 to 515, and Page::About
    // assigns the button to that page.
    panel.addCommand(QStringLiteral("IDC_FS_closeAbout"), QStringLiteral("Close"), at(496, 470, 96, 30),
                     MoviePanel::Look::Button, MoviePanel::Page::About);
}
