#pragma once

// Pictures of the download manager drawn at run time, so the program folder needs no image files.

#include <QIcon>

// Small icons of the download lists: image 1 a queued download, image 4 a completed one.
// Other numbers have no picture.
QIcon ImageList2(int image);

// The program's icon (window and notification area).
QIcon programIcon();
