/*
 * Converts line ends even when a CR LF pair is split between chunks; each converter keeps one flag
 * of state between calls.
 */
#include "platform/ftpengine/asciiconversion.h"

namespace platform::ftpengine {

void AsciiDownConverter::convert(std::string_view chunk, std::string& out)
{
    out.reserve(out.size() + chunk.size() + 1);
    for (char c : chunk) {
        // For chunks "a\r" then "\nb", the CR is held back, then dropped before the LF, giving
        // "a\nb".
        if (pendingCr_) {
            pendingCr_ = false;
            if (c != '\n')
                out += '\r';
        }
        if (c == '\r')
            pendingCr_ = true;
        else
            out += c;
    }
}

void AsciiDownConverter::finish(std::string& out)
{
    if (pendingCr_)
        out += '\r';
    pendingCr_ = false;
}

void AsciiUpConverter::convert(std::string_view chunk, std::string& out)
{
    out.reserve(out.size() + chunk.size() + chunk.size() / 16);
    for (char c : chunk) {
        // Because lastWasCr_ carries over between calls, a "\r" ending one chunk and a "\n"
        // starting the next stay a single pair.
        if (c == '\n' && !lastWasCr_)
            out += '\r';
        out += c;
        lastWasCr_ = c == '\r';
    }
}

} // namespace platform::ftpengine
