/*
 * Passes both texts, as UTF-8, to the engine's mask matcher.
 */
#include "ftpclient/wildcard.h"

#include "platform/ftpengine/namemask.h"

bool MatchesMask(const QString& name, const QString& mask)
{
    return platform::ftpengine::matchesMask(name.toStdString(), mask.toStdString());
}
