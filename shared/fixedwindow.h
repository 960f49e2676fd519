#pragma once

// Windows laid out for one size: their title bar offers no maximise, so the layout never sits in
// a corner of a larger window.

class QWidget;

// Keeps the window's kind; call before the window is first shown.
void offerNoMaximise(QWidget& window);
