#include "ftpclient/ftpsettings.h"

#include "shared/cregister.h"

QString ReadFtpSetting(const char* name, const QString& fallback)
{
    return QString::fromStdString(
        CRegister().REGGetSetting(HKEY_LOCAL_MACHINE, FtpSettingsKey, name, fallback.toStdString()));
}
