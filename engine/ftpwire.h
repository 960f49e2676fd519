#pragma once

// Texts of the download engine's FTP commands and the numbers read from the server's replies.

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QString>

#include <optional>
#include <random>

namespace engine {

// "VERB argument" CR LF, the argument in UTF-8; nullopt when the argument holds CR, LF or NUL,
// which would let a name from a URL add commands of its own.
std::optional<QByteArray> ftpCommand(QByteArrayView verb, const QString& argument = {});
// The line as the transcript keeps it: the argument of PASS becomes "****".
QByteArray ftpTranscriptLine(QByteArrayView line);

// The size N of the last "(N bytes)" in a 150 or 125 reply.
std::optional<qint64> ftpSizeFromOpening(QByteArrayView reply);
// The data port named by a 227 reply (h1,h2,h3,h4,p1,p2); the address in it is not used.
std::optional<quint16> ftpPassivePort(QByteArrayView reply);
// The data port named by a 229 reply, "(|||port|)" with any delimiter (RFC 2428).
std::optional<quint16> ftpExtendedPassivePort(QByteArrayView reply);

// A control connection over IPv6: PORT and PASV cannot name its addresses, EPRT and EPSV are
// used instead (RFC 2428). An IPv4 address written as IPv6 counts as IPv4.
bool isIpv6Control(const QHostAddress& localAddress);

// Active data ports: 12 * 256 + k for k from 6 to 139, announced as the bytes 12 and k.
inline constexpr int activePortHigh = 12;
inline constexpr int activePortLowFirst = 6;
inline constexpr int activePortLowCount = 134;
// A port of that range picked at random.
quint16 FindPort(std::mt19937& random);
// "h1,h2,h3,h4,p1,p2" for an IPv4 address; nullopt for any other address.
std::optional<QByteArray> ftpPortArgument(const QHostAddress& address, quint16 port);
// "|2|address|port|" for an IPv6 address.
QByteArray ftpEprtArgument(const QHostAddress& address, quint16 port);

// Segment 0 of a resumed FTP download moved back by rollback bytes, never before offset 0.
struct FtpRestart {
    qint64 start;      // offset asked for with REST
    qint64 position;   // 1-based write position: start + 1
};
FtpRestart ftpRollBack(qint64 writePosition, qint64 rollback);

} // namespace engine
