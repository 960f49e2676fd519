#pragma once

// Texts of FTP commands and the values read from the server's replies: the one FTP wire of
// the suite. Pure functions, standard library only.

#include "platform/ftpengine/ipaddress.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ftpengine {

// "VERB argument" CR LF (the argument's bytes as given, UTF-8 from the callers); nullopt when
// the verb or the argument holds CR, LF or NUL, which would let a name add commands of its own.
std::optional<std::string> ftpCommandLine(std::string_view verb, std::string_view argument = {});

// The line as a log shows it: when it holds the word PASS (any letter case) followed by a
// blank, everything after that blank becomes "****". Other lines are returned unchanged.
std::string maskPassword(std::string_view line);

// The address and port of a 227 reply (h1,h2,h3,h4,p1,p2, with or without parentheses).
// Callers connect to the control connection's peer, whatever address the reply names.
std::optional<SocketAddress> parsePasvReply(std::string_view text);
// The port of a 229 reply: "(|||port|)" with any delimiter character.
std::optional<std::uint16_t> parseEpsvReply(std::string_view text);
// "h1,h2,h3,h4,p1,p2" for an IPv4 address; nullopt for any other address.
std::optional<std::string> portArgument(const SocketAddress& address);
// "|1|address|port|" or "|2|address|port|".
std::optional<std::string> eprtArgument(const SocketAddress& address);
// The size N of the last "(N bytes)" in a 150 or 125 reply.
std::optional<std::int64_t> sizeFromOpening(std::string_view text);
// The size of a 213 reply to SIZE (RFC 3659 4.2: "213 N", N decimal digits alone).
std::optional<std::int64_t> parseSizeReply(std::string_view text);
// The folder of a 257 reply: the text between the first quote and its closing quote, a doubled
// quote standing for one; without quotes the first word.
std::optional<std::string> parsePwdReply(std::string_view text);

} // namespace platform::ftpengine
