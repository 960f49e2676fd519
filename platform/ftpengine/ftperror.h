#pragma once

// How the protocol core reports a failure inside a call: an error code of ftptypes.h and a
// description for the user.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform::ftpengine {

class FtpError : public std::runtime_error {
public:
    FtpError(std::uint32_t code, const std::string& description) : std::runtime_error(description), code_(code) {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

} // namespace platform::ftpengine
