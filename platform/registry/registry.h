#pragma once

// Hive store standing in for the Windows registry: one hive file per root in
// platform::registryDir(). Writers lock and replace the file atomically; readers see a whole
// old or a whole new file. A hive that cannot be parsed is never overwritten: reads find
// nothing in it, and the check at a program's start or the next write keeps it aside under
// another name, reports it (platform/textfile/damagedfile.h) and starts a new hive. Standard library only (the click
// monitor links it).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

class Registry {
public:
    explicit Registry(RegistryRoot root);
    explicit Registry(std::filesystem::path hiveFile);

    // Key paths separate names with "\"; names compare case-insensitively (ASCII letters) and keep
    // their case. One trailing "\" is ignored; an empty name (a leading or doubled "\") or a name
    // with a control character makes the path invalid. The empty path is the root, which holds
    // sub-keys only. The value name "" is the key's default value. Texts are stored whole.
    std::optional<std::string> value(std::string_view key, std::string_view name) const; // nullopt: key or value missing
    bool setValue(std::string_view key, std::string_view name, std::string_view text);   // creates the key and its intermediates
    bool deleteValue(std::string_view key, std::string_view name);
    bool createKey(std::string_view key);
    bool deleteKey(std::string_view key); // only a key without sub-keys; refuses an empty or "\"-only path
    bool keyExists(std::string_view key) const;
    std::vector<std::string> subKeys(std::string_view key) const;
    std::vector<std::string> valueNames(std::string_view key) const; // in the order set; "" is the default value

    // A hive file that cannot be parsed is kept aside and reported now, as the next write would.
    void setAsideIfDamaged();

private:
    std::filesystem::path hiveFile_;
};

// Both roots' hives checked at a program's start, so that a damaged one is told at once and
// the program does not run on silent defaults until its first write.
void setAsideDamagedHives();

} // namespace platform
