/*
 * Installs a process-wide damaged-file handler for this object's lifetime: each report is logged
 * at once and turned into a warning box queued to the application's event loop, and the destructor
 * clears the handler again.
 */
#include "shared/damagedfilenotice.h"

#include "platform/textfile/damagedfile.h"
#include "platform/ui/prompter.h"
#include "shared/errorlog.h"

#include <QCoreApplication>

namespace {

QString message(const platform::DamagedFile& damaged)
{
    const QString file = QString::fromStdString(damaged.file.string());
    const QString kept = QString::fromStdString(damaged.keptAs.string());
    // Two wordings: one when a readable part survived, one when the file is started anew.
    if (damaged.recovery == platform::DamageRecovery::ReadablePartKept)
        return QStringLiteral("The file %1 could not be read whole. It was kept as %2; what could be read of it is "
                              "kept.")
            .arg(file, kept);
    return QStringLiteral("The file %1 could not be read. It was kept as %2, and a new one is started.").arg(file, kept);
}

} // namespace

DamagedFileNotice::DamagedFileNotice()
{
    platform::setDamagedFileReport([](const platform::DamagedFile& damaged) {
        logDamagedFile(damaged);
        const QString text = message(damaged);
        // Without an application object the report is only logged; the queued call runs once
        // control returns to the event loop, and text is captured by value so it outlives the
        // report.
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [text] { platform::ui::messageBox(text, platform::ui::Buttons::Ok, platform::ui::Icon::Warning); },
                Qt::QueuedConnection);
    });
}

DamagedFileNotice::~DamagedFileNotice()
{
    // An empty handler replaces the lambda, so later reports no longer reach this object's logging
    // or boxes.
    platform::setDamagedFileReport({});
}
