/*
 * Chooses ASCII or binary transfer for a path by looking up its lower-cased extension in a list.
 */
#include "platform/ftpengine/transfertype.h"

#include "platform/ftpengine/ftptypes.h"

#include <algorithm>

namespace platform::ftpengine {

int transferTypeByExtension(std::string_view path, const std::vector<std::string>& asciiExtensions)
{
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the
    // name; "/docs/Readme.TXT" gives "txt" and ".profile" gives "profile". Only A to Z are
    // lower-cased.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return transferBinary;
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    const bool ascii = std::find(asciiExtensions.begin(), asciiExtensions.end(), extension) != asciiExtensions.end();
    return ascii ? transferAscii : transferBinary;
}

} // namespace platform::ftpengine
