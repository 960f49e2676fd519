#pragma once

// Entering a remote folder with the failure told the way every command of the client tells it.

#include "platform/ftpengine/remoteoperations.h"

class OperationHost;

// ChangeFolder(path); when it fails and interactive is true, the connection log gets the
// server's description and the status "Could not change current remote folder.".
bool ChangeRemoteFolder(platform::ftpengine::RemoteOperations& remote, OperationHost& host, const QString& path,
                        bool interactive);

// Enters the absolute path and makes sure the server is there and nowhere else (a server may
// follow a link or land elsewhere); a folder it did not enter is logged as skipped.
bool EnterRemoteFolder(platform::ftpengine::RemoteOperations& remote, OperationHost& host, const QString& path);

// Takes the server back to the absolute folder after a walk that may have left it elsewhere;
// nothing when it is there, or when the connection is gone.
void ReturnToRemoteFolder(platform::ftpengine::RemoteOperations& remote, OperationHost& host, const QString& folder);
