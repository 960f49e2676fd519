#pragma once

// The download manager's interface movie: the controls of the main window's panel and the
// command strings they send.

#include <QRect>

namespace platform::ui {
class MoviePanel;
}

// The panel sits 22 pixels above the window's top edge, as the movie always did.
inline constexpr int MainMovieTop = -22;
inline constexpr QRect MainMovieGeometry{0, MainMovieTop, 630, 590};

// Lays out the title band, the command buttons, the list switches and the about page.
void buildMainMovie(platform::ui::MoviePanel& panel);
