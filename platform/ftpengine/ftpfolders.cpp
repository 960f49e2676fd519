// Recursive folder transfers. Both walks use absolute remote paths, never follow remote links
// or local symbolic links to folders, and end in the remote folder they started from.

#include "platform/ftpengine/ftperror.h"
#include "platform/ftpengine/ftpsession.h"
#include "platform/ftpengine/ftpwire.h"
#include "platform/ftpengine/namemask.h"
#include "platform/ftpengine/transfertype.h"
#include "platform/paths/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace platform::ftpengine {

namespace {

namespace fs = std::filesystem;

// Bound on walkDown's recursion: the walk stops with an error once it has gone more than this many
// folders deep.
constexpr int maxFolderDepth = 100;

// "folder/mask" or "folder\mask" into its folder and its mask; a mask without a folder
// stands for the current folder.
std::pair<std::string, std::string> splitMask(const std::string& pathMask)
{
    // Example: "a/b\*.txt" has its slash at 1 and its backslash at 3, with a wildcard after it, so
    // the cut is at 3: folder "a/b", mask "*.txt". In "a\b/c.txt" the backslash comes before the
    // slash, so it stays part of a name.
    std::size_t cut = pathMask.find_last_of('/');
    const std::size_t backslash = pathMask.find_last_of('\\');
    // A "\" before the mask is the system's old separator; elsewhere it is part of a name.
    if (backslash != std::string::npos && (cut == std::string::npos || backslash > cut)
        && pathMask.find_first_of("*?", backslash) != std::string::npos)
        cut = backslash;
    // With no separator the whole text is the mask and the folder is empty.
    if (cut == std::string::npos)
        return {std::string(), pathMask};
    return {pathMask.substr(0, cut == 0 ? 1 : cut), pathMask.substr(cut + 1)};
}

std::string joinRemote(const std::string& folder, const std::string& name)
{
    // Keeps the root from doubling its slash: joinRemote("/", "x") is "/x", while joinRemote("/a",
    // "x") is "/a/x".
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

} // namespace

// Resolves against folder_, the session's idea of the current remote folder. An empty name gives
// that folder itself, which is what a mask without a folder part asks for.
std::string FtpSession::absolutePath(const std::string& name) const
{
    if (name.empty())
        return folder_;
    if (name.front() == '/')
        return name;
    return joinRemote(folder_, name);
}

void FtpSession::skip(const std::string& first, const std::string& second, std::uint32_t reason, const std::string& why)
{
    host_.logLine(why);
    host_.fileSkipped(first, second, reason);
}

void FtpSession::returnTo(const std::string& folder)
{
    // Sends nothing when disconnected or already in the folder, so a walk that ends where it began
    // costs no extra round trip.
    if (!connected() || folder_ == folder)
        return;
    expectCompletion("CWD", folder);
    // Every CWD in these walks is followed by refreshFolder, and the way back keeps the same
    // pairing.
    refreshFolder();
}

// Runs the walk and then returns to start. After an FtpError it tries the way back only while
// still connected, and then rethrows the walk's own error.
void FtpSession::endingIn(const std::string& start, const std::function<void()>& walk)
{
    try {
        walk();
    } catch (const FtpError&) {
        if (connected()) {
            // Back in step with the server first; the way back must not be cut short by the
            // abort that ended the walk.
            resynchronize();
            // The previous value is kept and restored at the end, so an outer setting of
            // ignoreAbort_ survives.
            const bool wasIgnoring = std::exchange(ignoreAbort_, true);
            // Any failure on the way back is dropped, so the caller sees the error that ended the
            // walk.
            try {
                returnTo(start);
            } catch (const FtpError&) {
            }
            ignoreAbort_ = wasIgnoring;
        }
        throw;
    }
    // On success, an error from the way back does reach the caller.
    returnTo(start);
}

void FtpSession::downloadFolder(const std::string& remoteMask, const fs::path& localFolder, bool recurse,
                                const TransferSettings& settings)
{
    requireConnection();
    const auto [folder, mask] = splitMask(remoteMask);
    // Taken before any CWD, so endingIn can come back to the folder the session was in.
    const std::string start = folder_;
    std::error_code error;
    // The error_code form does not throw. The is_directory check below decides, so a folder that
    // already exists passes, and the error text is added only when one was set.
    fs::create_directories(localFolder, error);
    if (!fs::is_directory(localFolder))
        throw FtpError(localFileError, "Cannot create the folder " + localFolder.string()
                                           + (error ? ": " + error.message() : std::string()) + ".");
    endingIn(start, [&] { walkDown(absolutePath(folder), localFolder, mask, recurse, settings); });
}

void FtpSession::walkDown(const std::string& remote, const fs::path& local, const std::string& mask, bool recurse,
                          const TransferSettings& settings, int depth)
{
    // A server that shows a link as a folder could otherwise lead the walk in circles.
    if (depth > maxFolderDepth)
        throw FtpError(protocolError, "The remote folders nest deeper than " + std::to_string(maxFolderDepth) + " levels.");
    host_.scanningFolder(remote);
    expectCompletion("CWD", remote);
    // The listing below is of the folder just entered, so entry names are relative to it.
    refreshFolder();
    std::vector<std::string> subfolders;
    for (const ListingEntry& entry : listCurrent({}, settings, false)) {
        // An entry whose name childPath rejects is skipped before its kind is looked at, folders
        // included.
        const auto target = childPath(local, entry.name);
        if (!target) {
            skip("", entry.name, skippedUnsafeName, "Skipped \"" + maskPassword(entry.name) + "\": not a safe local file name.");
            continue;
        }
        if (entry.kind == entryLink) {
            skip(joinRemote(remote, entry.name), "", skippedLink, "Skipped the link " + joinRemote(remote, entry.name) + ".");
            continue;
        }
        if (entry.kind == entryFolder) {
            if (recurse)
                subfolders.push_back(entry.name);
            continue;
        }
        // The mask applies to files only. Folders are entered whatever their names, so a recursive
        // "*.txt" fetches text files from every subfolder.
        if (!matchesMask(entry.name, mask))
            continue;
        // RETR sends the bare name relative to the current folder, which is why all files here are
        // fetched before any subfolder walk moves the session elsewhere.
        if (!ftpCommandLine("RETR", entry.name)) {
            skip("", entry.name, skippedUnsafeName, "Skipped a name with a line break.");
            continue;
        }
        receiveFile(entry.name, 0, *target, settings, entry.size, true);
    }
    for (const std::string& name : subfolders) {
        const fs::path target = local / name;
        std::error_code error;
        // A folder there already is entered; anything else in its place, a link as well, is left.
        if (!fs::is_directory(fs::symlink_status(target, error)) && ::mkdir(target.c_str(), 0777) != 0) {
            // errno is read right after the failed mkdir, before other calls can change it.
            const std::string cause = std::strerror(errno);
            skip(joinRemote(remote, name), "", skippedUnwritable,
                 "Skipped " + joinRemote(remote, name) + ": cannot create the folder " + target.string() + ": " + cause);
            continue;
        }
        // Each subfolder walk starts with a CWD to an absolute path, so no CWD back to the parent
        // is needed between siblings.
        walkDown(joinRemote(remote, name), target, mask, recurse, settings, depth + 1);
    }
}

void FtpSession::uploadFolder(const std::string& localMask, const std::string& remoteName, bool createFolder,
                              bool recurse, const TransferSettings& settings)
{
    requireConnection();
    const auto [folder, mask] = splitMask(localMask);
    // A mask with no folder part uploads from the process's current folder.
    const fs::path local = folder.empty() ? fs::current_path() : fs::path(folder);
    if (!fs::is_directory(local))
        throw FtpError(localFileError, "The folder " + local.string() + " does not exist.");
    const std::string start = folder_;
    // A relative remote name is taken from the current remote folder, and an empty one means that
    // folder itself.
    const std::string remote = absolutePath(remoteName);
    endingIn(start, [&] {
        if (createFolder) {
            // Only a missing folder is made; MKD's refusal of an existing one says nothing.
            const FtpReply reply = command("CWD", remote);
            if (!reply.positiveCompletion())
                expectCompletion("MKD", remote);
        }
        walkUp(local, remote, mask, recurse, settings);
    });
}

void FtpSession::walkUp(const fs::path& local, const std::string& remote, const std::string& mask, bool recurse,
                        const TransferSettings& settings)
{
    host_.scanningFolder(local.string());
    expectCompletion("CWD", remote);
    refreshFolder();
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // The increment overload that takes an error_code stops the loop at the first read error,
    // which is then thrown below.
    for (fs::directory_iterator it(local, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error)
        throw FtpError(localFileError, "Cannot read the folder " + local.string() + ": " + error.message());
    // directory_entry sorts by path, so files are sent in name order whatever order the system
    // reads them in.
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> subfolders;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const fs::file_status own = entry.symlink_status(error);
        // A link to a folder is skipped. A link to a file is not a folder by its own status, so it
        // goes on to the checks below.
        if (fs::is_symlink(own) && fs::is_directory(entry.status(error))) {
            skip(entry.path().string(), "", skippedLink, "Skipped the symbolic link " + entry.path().string() + ".");
            continue;
        }
        if (fs::is_directory(own)) {
            if (recurse)
                subfolders.push_back(name);
            continue;
        }
        if (!matchesMask(name, mask))
            continue;
        // status follows links, so a link to a regular file uploads that file's contents under the
        // link's name.
        if (!fs::is_regular_file(entry.status(error))) {
            // A pipe or a device would never end, or block the open itself.
            skip(entry.path().string(), "", skippedNotAFile, "Skipped " + entry.path().string() + ": it is not a regular file.");
            continue;
        }
        if (!ftpCommandLine("STOR", name)) {
            skip(entry.path().string(), "", skippedUnsafeName, "Skipped a name with a line break.");
            continue;
        }
        if (settings.asciiExtensions) {
            // A copy carries the type chosen by the file's extension, so the caller's settings
            // stay as given for the next file.
            TransferSettings byExtension = settings;
            byExtension.transferType = transferTypeByExtension(name, *settings.asciiExtensions);
            sendFile(entry.path(), 0, name, false, byExtension);
        } else {
            sendFile(entry.path(), 0, name, false, settings);
        }
    }
    for (const std::string& name : subfolders) {
        const std::string target = joinRemote(remote, name);
        const FtpReply reply = command("CWD", target);
        // As with the top folder, MKD is sent only when CWD fails, and walkUp then enters the new
        // folder with its own CWD.
        if (!reply.positiveCompletion())
            expectCompletion("MKD", target);
        walkUp(local / name, target, mask, recurse, settings);
    }
}

} // namespace platform::ftpengine
