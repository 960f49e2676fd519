#include "bench/benchfolders.h"

#include <QFile>
#include <QTemporaryDir>

void useBenchFolders(const QTemporaryDir& home)
{
    qputenv("QUENMAR_REGISTRY_DIR", QFile::encodeName(home.filePath("registry")));
    qputenv("QUENMAR_DATA_DIR", QFile::encodeName(home.filePath("data")));
    qputenv("QUENMAR_RUNTIME_DIR", QFile::encodeName(home.filePath("runtime")));
    if (qEnvironmentVariableIsEmpty("QUENMAR_PROGRAM_DIR"))
        qputenv("QUENMAR_PROGRAM_DIR", BENCH_PROGRAM_DIR);
    // Qt wants a private runtime folder; the temp folder is one (mode 0700).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
