#pragma once

// Folders of the programs and the one checked way to turn an outside name into a path.
// Standard library only (the click monitor links it).

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// $QUENMAR_PROGRAM_DIR, else the folder of the running executable.
std::filesystem::path programDir();

// $QUENMAR_DATA_DIR, else programDir() when writable, else $XDG_DATA_HOME/Quenmar
// (~/.local/share/Quenmar). Created on demand.
std::filesystem::path dataDir();

// $QUENMAR_REGISTRY_DIR, else $XDG_CONFIG_HOME/Quenmar/registry (~/.config/...). Created on demand.
std::filesystem::path registryDir();

// $QUENMAR_RUNTIME_DIR, else $XDG_RUNTIME_DIR/Quenmar, else /tmp/Quenmar-<uid>. Created with
// mode 0700; a folder that exists but belongs to another user is returned untouched, so
// users of it must still check ownership of what they find inside.
std::filesystem::path runtimeDir();

// False for empty, ".", "..", and names holding "/", "\", NUL or control characters.
bool isSafeName(std::string_view name);

// parent/name when the name is safe, else nullopt. Every name that comes from outside
// (server, URL, dropped text, profile or language file) becomes a path only through here.
std::optional<std::filesystem::path> childPath(const std::filesystem::path& parent, std::string_view name);

} // namespace platform
