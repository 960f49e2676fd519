#pragma once

// Skinning of the FTP client's windows by control kind.

class QWidget;

namespace platform::ui {
class Skin;
}

// The walk of the controls issue with the FTP client's two differences: a frame drawn with a
// border gets "Frame" and a borderless (flat) one "NoFrame", and status bars get "StatusBar".
void ApplyFtpSkinToControls(QWidget* frm, platform::ui::Skin& skin);
