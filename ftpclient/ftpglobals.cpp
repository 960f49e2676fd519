/*
 * Defines the header's two module values; both start out empty.
 */
#include "ftpclient/ftpglobals.h"

QStringList AutoTypes;
QString FtpLanguageFile;
