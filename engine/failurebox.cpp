/*
 * Shows a download's failure boxes and remembers each text in failuresTold, so the same text
 * reaches the user at most once per DownloadState.
 */
#include "engine/failurebox.h"

#include "shared/language.h"

namespace engine {

void tellFailureOnce(DownloadState& dl, QWidget* owner, const QString& text, platform::ui::Icon icon,
    const QString& title)
{
    // The match is on the whole text, so the same failure with other detail, such as another
    // socket error number, is shown again.
    if (dl.failuresTold.contains(text))
        return;
    dl.failuresTold.append(text);
    platform::ui::messageBox(text, platform::ui::Buttons::Ok, icon, title, 0, owner);
}

void showErrorOccurred(DownloadState& dl, QWidget* owner, const QString& detail)
{
    tellFailureOnce(dl, owner,
        SetCaptionfromINI(QStringLiteral("11033"), QStringLiteral("Error was occurred.")) + QStringLiteral("\r\n")
            + detail,
        platform::ui::Icon::Warning, SetCaptionfromINI(QStringLiteral("11035"), QStringLiteral("Error")));
}

QString socketErrorDetail(int number, const QString& description)
{
    return SetCaptionfromINI(QStringLiteral("11034"), QString()) + QString::number(number) + QStringLiteral("\r\n")
        + description;
}

} // namespace engine
