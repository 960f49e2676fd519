#pragma once

// The keys and values of one hive in memory, and its text form.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The names of a key path; empty for the root.
using KeyPath = std::vector<std::string_view>;

// Splits a "\"-separated key path. One trailing "\" is ignored; an empty name or a name with a
// control character makes the path invalid.
std::optional<KeyPath> parseKeyPath(std::string_view path);

struct HiveKey {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values; // name and text, in the order set
    std::vector<HiveKey> subKeys;                            // ordered by name, ignoring case

    HiveKey* subKey(std::string_view subKeyName);
    const HiveKey* subKey(std::string_view subKeyName) const;
    HiveKey& addSubKey(std::string_view subKeyName); // the existing one when present
    const std::string* value(std::string_view valueName) const;
    void setValue(std::string_view valueName, std::string_view text);
    bool deleteValue(std::string_view valueName);
};

class Hive {
public:
    // nullopt when the text is not a hive.
    static std::optional<Hive> parse(std::string_view text);
    std::string serialize() const;

    const HiveKey* key(const KeyPath& path) const;
    HiveKey* key(const KeyPath& path);
    HiveKey& createKey(const KeyPath& path);
    // Removes a key that has no sub-keys; never the root.
    bool deleteKey(const KeyPath& path);

private:
    HiveKey root_;
};

} // namespace platform
