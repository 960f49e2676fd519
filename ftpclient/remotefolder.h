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
