#include "ftpclient/wildcard.h"

#include "platform/ftpengine/ftplisting.h"

bool MatchesMask(const QString& name, const QString& mask)
{
    return platform::ftpengine::matchesMask(name.toCaseFolded().toStdString(), mask.toCaseFolded().toStdString());
}
