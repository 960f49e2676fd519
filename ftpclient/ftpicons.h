#pragma once

// Pictures of the FTP client drawn at run time, so the program folder needs no image files.

#include <QIcon>

// The image list of both file lists: 1 a file, 2 a folder, 3 a link. Other numbers have none.
QIcon lstImageList(int image);

// The program's icon (window and notification area).
QIcon ftpProgramIcon();
