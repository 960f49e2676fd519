/*
 * Changes the server's folder through RemoteOperations and reports failures through the
 * OperationHost. EnterRemoteFolder adds a check that the folder the server reports afterwards is
 * the one asked for. ReturnToRemoteFolder uses the plain change to go back after a walk.
 */
#include "ftpclient/remotefolder.h"

#include "ftpclient/operationhost.h"
#include "ftpclient/remotepaths.h"

bool ChangeRemoteFolder(platform::ftpengine::RemoteOperations& remote, OperationHost& host, const QString& path,
                        bool interactive)
{
    const platform::ftpengine::FtpResult changed = remote.ChangeFolder(path);
    if (changed.ok())
        return true;
    if (interactive) {
        host.DisplayMessage(QStringLiteral("Error while attempting to change current remote folder to '") + path
                            + QStringLiteral("'. Description: ") + changed.description);
        host.StatusBarInfo(QStringLiteral("Could not change current remote folder."));
    }
    return false;
}

bool EnterRemoteFolder(platform::ftpengine::RemoteOperations& remote, OperationHost& host, const QString& path)
{
    if (!ChangeRemoteFolder(remote, host, path, true))
        return false;
    // A server may report success and still stand elsewhere, for example after following a link;
    // comparing ServerFolder with path, a trailing slash aside, catches that.
    if (SameRemoteFolder(remote.ServerFolder(), path))
        return true;
    host.DisplayMessage(QStringLiteral("The server did not enter the remote folder '") + path + QStringLiteral("' but '")
                        + remote.ServerFolder() + QStringLiteral("'; that folder is skipped."));
    return false;
}

void ReturnToRemoteFolder(platform::ftpengine::RemoteOperations& remote, OperationHost& host, const QString& folder)
{
    // The folder is changed only while there is a connection and the server is not already there.
    if (remote.EngineState() != platform::ftpengine::engineNotConnected && !SameRemoteFolder(remote.ServerFolder(), folder))
        ChangeRemoteFolder(remote, host, folder, true);
}
