#pragma once

// Password boxes of both programs show one "*" for every character typed, whatever the style's
// own mask character.

class QLineEdit;

void makePasswordBox(QLineEdit& box);
