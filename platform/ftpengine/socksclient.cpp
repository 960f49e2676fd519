/*
 * Opens connections through a SOCKS 4 or SOCKS 5 proxy, building and reading the messages with the
 * helpers from sockscodec.h. Each public call first connects to the proxy, trying its resolved
 * addresses in turn, then sends one CONNECT or BIND request; SOCKS 5 first negotiates the login
 * method. A BIND takes two steps. socksBind returns the address the proxy listens on, which goes
 * to the server, and socksAwaitBoundPeer then waits for the second reply announcing the server's
 * connection. Proxy failures are thrown as FtpError(firewallError).
 */
#include "platform/ftpengine/socksclient.h"
#include "platform/ftpengine/ftperror.h"
#include "platform/ftpengine/ftptypes.h"
#include "platform/ftpengine/sockscodec.h"

#include <algorithm>

namespace platform::ftpengine {

namespace {

// Every proxy failure passes through here, with the text prefixed by "SOCKS proxy: ".
[[noreturn]] void refused(const std::string& why)
{
    throw FtpError(firewallError, "SOCKS proxy: " + why);
}

TcpSocket connectToProxy(const FirewallSettings& firewall, const WaitLimits& limits)
{
    if (firewall.host.empty())
        refused("no proxy host is set.");
    std::string lastError;
    // Each address is tried with the full limits. An abort stops the loop at once; any other
    // failure moves on to the next address.
    for (const SocketAddress& address : resolveHost(firewall.host, firewall.port)) {
        try {
            return TcpSocket::connectTo(address, limits);
        } catch (const FtpError& error) {
            if (error.code() == abortedError)
                throw;
            lastError = error.what();
        }
    }
    // Reached only when every address failed. The message is that of the last failure.
    refused(lastError);
}

SocksReply readSocks5Reply(TcpSocket& socket, const WaitLimits& limits)
{
    // Five bytes are enough to learn the length of the rest, which depends on the address type the
    // reply carries.
    std::string reply = socket.receiveExactly(5, limits);
    const auto size = socks5ReplySize(reply);
    if (!size)
        refused("the proxy's reply is not SOCKS 5.");
    // In SOCKS 5 a reply with an IPv4 address is 10 bytes: 4 header bytes, 4 address bytes and 2
    // port bytes. Here that means 5 more bytes are read.
    reply += socket.receiveExactly(*size - 5, limits);
    const auto decoded = decodeSocks5Reply(reply);
    if (!decoded)
        refused("the proxy's reply is not SOCKS 5.");
    return *decoded;
}

SocksReply readSocks4Reply(TcpSocket& socket, const WaitLimits& limits)
{
    const auto decoded = decodeSocks4Reply(socket.receiveExactly(socks4ReplySize, limits));
    if (!decoded)
        refused("the proxy's reply is not SOCKS 4.");
    return *decoded;
}

// Greeting and, when asked for, the user/password sub-negotiation.
void socks5Negotiate(TcpSocket& socket, const FirewallSettings& firewall, const WaitLimits& limits)
{
    // A login is offered only when a user name is set; a password alone offers none.
    const bool offerLogin = !firewall.user.empty();
    socket.sendAll(socks5Greeting(offerLogin), limits);
    // nullopt here means the proxy accepted none of the offered methods.
    const auto method = decodeSocks5Method(socket.receiveExactly(socks5MethodReplySize, limits));
    if (!method)
        refused(offerLogin ? "the proxy accepts none of the offered logins." : "the proxy wants a login.");
    if (*method == socks5NoAuthentication)
        return;
    if (*method != socks5UserPassword || !offerLogin)
        refused("the proxy wants a login method this program does not offer.");
    // Fails when either field is longer than 255 bytes, the most that SOCKS 5's one-byte lengths
    // allow.
    const auto request = socks5UserPasswordRequest(firewall.user, firewall.password);
    if (!request)
        refused("the proxy user name or password is longer than 255 bytes.");
    socket.sendAll(*request, limits);
    if (!socks5AuthAccepted(socket.receiveExactly(socks5AuthReplySize, limits)))
        refused("the proxy refused the user name or password.");
}

SocksReply request(TcpSocket& socket, SocksCommand command, const FirewallSettings& firewall,
                   const SocketAddress& target, const WaitLimits& limits)
{
    // SOCKS 4 has no negotiation step; the user name travels in the request itself.
    if (firewall.kind == firewallSocks4) {
        const auto message = socks4Request(command, target, firewall.user);
        if (!message)
            refused("SOCKS 4 reaches IPv4 addresses only.");
        socket.sendAll(*message, limits);
        return readSocks4Reply(socket, limits);
    }
    socks5Negotiate(socket, firewall, limits);
    // Every firewall kind other than SOCKS 4 is handled as SOCKS 5.
    socket.sendAll(socks5Request(command, target), limits);
    return readSocks5Reply(socket, limits);
}

void checkGranted(const SocksReply& reply, const FirewallSettings& firewall, const char* what)
{
    if (!reply.granted)
        refused(std::string(what) + " refused: " + socksRefusalText(firewall.kind, reply.code) + ".");
}

} // namespace

TcpSocket socksConnect(const FirewallSettings& firewall, const SocketAddress& target, const WaitLimits& limits)
{
    TcpSocket socket = connectToProxy(firewall, limits);
    checkGranted(request(socket, SocksCommand::connect, firewall, target, limits), firewall, "CONNECT");
    return socket;
}

SocksBinding socksBind(const FirewallSettings& firewall, const SocketAddress& server, const WaitLimits& limits)
{
    SocksBinding binding;
    binding.socket = connectToProxy(firewall, limits);
    const SocksReply reply = request(binding.socket, SocksCommand::bind, firewall, server, limits);
    checkGranted(reply, firewall, "BIND");
    binding.announced = reply.address;
    // A proxy that names no address means its own.
    const bool unspecified = std::all_of(binding.announced.bytes.begin(), binding.announced.bytes.end(),
                                         [](std::uint8_t b) { return b == 0; });
    if (unspecified || binding.announced.family == SocketAddress::none) {
        const std::uint16_t port = binding.announced.port;
        binding.announced = binding.socket.peerAddress();
        binding.announced.port = port;
    }
    return binding;
}

bool socksAwaitBoundPeer(SocksBinding& binding, const FirewallSettings& firewall, const WaitLimits& limits, int watchFd)
{
    // The second reply comes when the server connects; the server may instead answer on the
    // control connection (watchFd) that it could not.
    if (waitForReadable(binding.socket.fd(), watchFd, limits, "The server did not connect to the proxy's port within the time-out.") == 1)
        return false;
    // The second reply has the same format as the first. A refusal here means the proxy did not
    // accept the server's connection.
    const SocksReply reply = firewall.kind == firewallSocks4 ? readSocks4Reply(binding.socket, limits)
                                                             : readSocks5Reply(binding.socket, limits);
    checkGranted(reply, firewall, "BIND connection");
    // From here on the binding's socket carries the data connection itself.
    return true;
}

} // namespace platform::ftpengine
