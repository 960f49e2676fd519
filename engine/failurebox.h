#pragma once

// The message boxes that tell the user of a failure of a download. Each failure is told once
// per download: a retry that meets the same failure again only shows it in the status.

#include "engine/downloadstate.h"
#include "platform/ui/prompter.h"

class QWidget;

namespace engine {

// The engine's "Error was occurred." box: a warning titled "Error" with detail under the
// first line.
void showErrorOccurred(DownloadState& dl, QWidget* owner, const QString& detail);
// The detail of a socket's error: its number and its description.
QString socketErrorDetail(int number, const QString& description);
// Any other failure box of the download, once.
void tellFailureOnce(DownloadState& dl, QWidget* owner, const QString& text, platform::ui::Icon icon,
    const QString& title = {});

} // namespace engine
