/*
 * Routes file URLs opened through QDesktopServices to this object's open slot, for as long as it
 * lives.
 */
#include "tests/support/openedurls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}
