#pragma once

// The click monitor's class in the registry, as an installer registers an in-process server:
// the class key with the library's path and threading model, the program identifier and the
// type library.

#include <filesystem>

// False when an entry could not be written; nothing of the registration is left then.
bool registerClickMonitor(const std::filesystem::path& library);
// Removes the entries and the keys above them that are left empty. False when one stays.
bool unregisterClickMonitor();
