#include "shared/hivedamagenotice.h"

#include "platform/registry/hivedamage.h"
#include "platform/ui/prompter.h"
#include "shared/language.h"

#include <QCoreApplication>

HiveDamageNotice::HiveDamageNotice()
{
    platform::setHiveDamageReport([](const std::filesystem::path& hiveFile, const std::filesystem::path& keptAs) {
        const QString hive = QString::fromStdString(hiveFile.string());
        const QString kept = QString::fromStdString(keptAs.string());
        WriteErrorLog(QStringLiteral("The registry file %1 could not be read; it was kept as %2 and a new one was started")
                          .arg(hive, kept));
        const QString message = QStringLiteral("The settings file %1 could not be read. It was kept as %2, and the "
                                               "settings start anew from their defaults.")
                                    .arg(hive, kept);
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [message] { platform::ui::messageBox(message, platform::ui::Buttons::Ok, platform::ui::Icon::Warning); },
                Qt::QueuedConnection);
    });
}

HiveDamageNotice::~HiveDamageNotice()
{
    platform::setHiveDamageReport({});
}
