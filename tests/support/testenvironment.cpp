/*
 * Creates registry, data and runtime folders inside a temporary folder, then points the program's
 * variables and the XDG variables at them.
 */
#include "tests/support/testenvironment.h"

#include <QDir>

TestEnvironment::TestEnvironment()
{
    QDir().mkpath(registryDir());
    QDir().mkpath(dataDir());
    QDir().mkpath(runtimeDir());
    // Owner-only access (0700) for the runtime folder.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QUENMAR_REGISTRY_DIR", registryDir().toUtf8());
    qputenv("QUENMAR_DATA_DIR", dataDir().toUtf8());
    qputenv("QUENMAR_RUNTIME_DIR", runtimeDir().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/share").toUtf8());
}
