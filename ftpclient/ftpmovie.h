#pragma once

// The FTP client's interface movie: the controls of the main window's panel and the command
// strings they send.

#include <QRect>

namespace platform::ui {
class MoviePanel;
}

// The movie is 630 x 590 and sits 22 units above the window's client area.
inline constexpr int FtpMovieTop = -22;
inline constexpr QRect FtpMovieGeometry{0, FtpMovieTop, 630, 590};

// Lays out the title band, the command buttons, the panel switches and the about page.
void buildFtpMovie(platform::ui::MoviePanel& panel);
