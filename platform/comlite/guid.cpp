/*
 * Formats a GUID as 38 characters of braced upper-case hex, the layout parseGuid accepts; the
 * buffer holds those characters plus the terminating null.
 */
#include "platform/comlite/guid.h"

#include <cstdio>

namespace comlite {

std::string toString(const GUID& guid)
{
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                  unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

} // namespace comlite
