#pragma once

// Codes and values the FTP engine shares with its callers. Standard library only, so the
// protocol core and the download engine use the same numbers as the Qt facade.

#include <cstdint>

namespace platform::ftpengine {

// Error codes the callers tell apart.
inline constexpr std::uint32_t abortedError = 0x8004201E;  // AbortRequest stopped the call
inline constexpr std::uint32_t busyError = 0x80042001;     // another call is running
inline constexpr std::uint32_t notConnectedError = 0x80042002;
inline constexpr std::uint32_t alreadyConnectedError = 0x80042003;
inline constexpr std::uint32_t connectError = 0x80042004;       // host not found or refused
inline constexpr std::uint32_t timeoutError = 0x80042005;       // connect, reply or data idle
inline constexpr std::uint32_t connectionLostError = 0x80042006;
inline constexpr std::uint32_t loginError = 0x80042007;
inline constexpr std::uint32_t serverRefusedError = 0x80042008;  // a 4xx or 5xx reply
inline constexpr std::uint32_t protocolError = 0x80042009;       // a reply the engine cannot use
inline constexpr std::uint32_t unsafeArgumentError = 0x8004200A; // CR, LF or NUL in a command
inline constexpr std::uint32_t dataConnectionError = 0x8004200B;
inline constexpr std::uint32_t firewallError = 0x8004200C;       // the SOCKS proxy refused
inline constexpr std::uint32_t localFileError = 0x8004200D;
inline constexpr std::uint32_t incompleteTransferError = 0x8004200E;

// Reason codes of FileSkipped.
inline constexpr std::uint32_t skippedUnsafeName = 0x80042020;   // would not be a safe name here
inline constexpr std::uint32_t skippedKeptLocalFile = 0x80042021; // LocalFileExists answered keep
inline constexpr std::uint32_t skippedLink = 0x80042022;          // links are not followed
inline constexpr std::uint32_t skippedNotAFile = 0x80042023;      // a pipe, a device or a socket
inline constexpr std::uint32_t skippedUnwritable = 0x80042024;    // the local file or folder cannot be made

// EngineState values.
enum EngineStateValue : int {
    engineNotConnected = 0,
    engineIdle = 2,
    engineReceiving = 11,
    engineReceivingList = 13,
    engineSending = 17,
    engineSendingCommand = 20,
    engineBusy = 30,
};

// Entry kinds of listings and FolderItems.
enum EntryKind : int { entryFile = 0, entryFolder = 1, entryLink = 2 };

enum FirewallKindValue : int { firewallNone = 0, firewallSocks4 = 4, firewallSocks5 = 5 };

enum TransferTypeValue : int { transferBinary = 0, transferAscii = 1 };

} // namespace platform::ftpengine
