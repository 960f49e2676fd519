#pragma once

// TYPE A line ends: the network's CR LF becomes the local LF on download and the other way on
// upload. Chunks may split a CR LF pair anywhere. Pure, standard library only.

#include <string>
#include <string_view>

namespace platform::ftpengine {

// CR LF to LF; a CR not followed by LF is kept.
class AsciiDownConverter {
public:
    // Appends the converted chunk to out; a CR at the chunk's end waits for the next chunk.
    void convert(std::string_view chunk, std::string& out);
    // What is still held back at the end of the data.
    void finish(std::string& out);

private:
    bool pendingCr_ = false;
};

// LF to CR LF; an LF that already follows a CR is left alone.
class AsciiUpConverter {
public:
    void convert(std::string_view chunk, std::string& out);

private:
    bool lastWasCr_ = false;
};

} // namespace platform::ftpengine
