#include "platform/registry/registry.h"

#include "platform/paths/paths.h"
#include "platform/registry/hive.h"
#include "platform/registry/hivelock.h"
#include "platform/textfile/atomicfile.h"
#include "platform/textfile/damagedfile.h"

#include <functional>

namespace platform {
namespace {

std::filesystem::path hiveFileName(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine ? "LocalMachine.hive" : "CurrentUser.hive";
}

struct LoadedHive {
    std::optional<Hive> hive; // nullopt when the file cannot be read or parsed
    bool damaged = false;     // read but not parsed
};

// A missing hive file is an empty hive.
LoadedHive loadHive(const std::filesystem::path& hiveFile)
{
    std::error_code error;
    const std::optional<std::string> bytes = readFile(hiveFile, error);
    if (!bytes)
        return {error == std::errc::no_such_file_or_directory ? std::optional<Hive>(Hive{}) : std::nullopt, false};
    std::optional<Hive> hive = Hive::parse(*bytes);
    const bool damaged = !hive;
    return {std::move(hive), damaged};
}

// Under the writers' lock: the hive to change. A hive that cannot be parsed is set aside first
// (keptAs names it then) and an empty one takes its place. nullopt when the file cannot be read
// or set aside.
std::optional<Hive> loadForWriting(const std::filesystem::path& hiveFile, std::filesystem::path& keptAs)
{
    LoadedHive loaded = loadHive(hiveFile);
    if (!loaded.damaged)
        return std::move(loaded.hive);
    keptAs = setAsideDamagedFile(hiveFile);
    if (keptAs.empty())
        return std::nullopt;
    return Hive{};
}

// Told after the lock is let go, so a report that waits never holds up the hive's other writers.
void reportIfSetAside(const std::filesystem::path& hiveFile, const std::filesystem::path& keptAs)
{
    if (!keptAs.empty())
        reportDamagedFile({hiveFile, keptAs, DamageRecovery::StartsAnew});
}

enum class Edit { Failed, Unchanged, Changed };

// Read, change and replace the hive under the writers' lock, so no writer's change is lost. A
// hive that cannot be parsed is set aside first and the change goes into a new one.
bool editHive(const std::filesystem::path& hiveFile, const std::function<Edit(Hive&)>& edit)
{
    std::error_code ignored;
    std::filesystem::create_directories(hiveFile.parent_path(), ignored);
    std::filesystem::path damagedKeptAs;
    bool written = false;
    {
        const HiveLock lock(hiveFile);
        if (!lock.locked())
            return false;
        std::optional<Hive> hive = loadForWriting(hiveFile, damagedKeptAs);
        if (!hive)
            return false;
        switch (edit(*hive)) {
        case Edit::Failed: written = false; break;
        case Edit::Unchanged: written = true; break;
        case Edit::Changed:
            written = writeFileAtomically(hiveFile, hive->serialize());
            break;
        }
    }
    reportIfSetAside(hiveFile, damagedKeptAs);
    return written;
}

} // namespace

Registry::Registry(RegistryRoot root) : hiveFile_(registryDir() / hiveFileName(root)) {}

Registry::Registry(std::filesystem::path hiveFile) : hiveFile_(std::move(hiveFile)) {}

void Registry::setAsideIfDamaged()
{
    // Nothing is locked or created for a hive that reads well, the usual case.
    if (!loadHive(hiveFile_).damaged)
        return;
    std::filesystem::path keptAs;
    {
        const HiveLock lock(hiveFile_);
        if (!lock.locked())
            return;
        loadForWriting(hiveFile_, keptAs);
    }
    reportIfSetAside(hiveFile_, keptAs);
}

void setAsideDamagedHives()
{
    for (const RegistryRoot root : {RegistryRoot::LocalMachine, RegistryRoot::CurrentUser})
        Registry(root).setAsideIfDamaged();
}

std::optional<std::string> Registry::value(std::string_view key, std::string_view name) const
{
    const auto path = parseKeyPath(key);
    const auto hive = path ? loadHive(hiveFile_).hive : std::nullopt;
    const HiveKey* found = hive ? hive->key(*path) : nullptr;
    const std::string* text = found ? found->value(name) : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

bool Registry::setValue(std::string_view key, std::string_view name, std::string_view text)
{
    const auto path = parseKeyPath(key);
    if (!path || path->empty())
        return false;
    return editHive(hiveFile_, [&](Hive& hive) {
        hive.createKey(*path).setValue(name, text);
        return Edit::Changed;
    });
}

bool Registry::deleteValue(std::string_view key, std::string_view name)
{
    const auto path = parseKeyPath(key);
    if (!path || path->empty())
        return false;
    return editHive(hiveFile_, [&](Hive& hive) {
        HiveKey* found = hive.key(*path);
        return found && found->deleteValue(name) ? Edit::Changed : Edit::Failed;
    });
}

bool Registry::createKey(std::string_view key)
{
    const auto path = parseKeyPath(key);
    if (!path)
        return false;
    return editHive(hiveFile_, [&](Hive& hive) {
        if (hive.key(*path))
            return Edit::Unchanged;
        hive.createKey(*path);
        return Edit::Changed;
    });
}

bool Registry::deleteKey(std::string_view key)
{
    const auto path = parseKeyPath(key);
    if (!path || path->empty())
        return false;
    return editHive(hiveFile_, [&](Hive& hive) { return hive.deleteKey(*path) ? Edit::Changed : Edit::Failed; });
}

bool Registry::keyExists(std::string_view key) const
{
    const auto path = parseKeyPath(key);
    const auto hive = path ? loadHive(hiveFile_).hive : std::nullopt;
    return hive && hive->key(*path);
}

std::vector<std::string> Registry::subKeys(std::string_view key) const
{
    std::vector<std::string> names;
    const auto path = parseKeyPath(key);
    const auto hive = path ? loadHive(hiveFile_).hive : std::nullopt;
    if (const HiveKey* found = hive ? hive->key(*path) : nullptr)
        for (const HiveKey& sub : found->subKeys)
            names.push_back(sub.name);
    return names;
}

std::vector<std::string> Registry::valueNames(std::string_view key) const
{
    std::vector<std::string> names;
    const auto path = parseKeyPath(key);
    const auto hive = path ? loadHive(hiveFile_).hive : std::nullopt;
    if (const HiveKey* found = hive ? hive->key(*path) : nullptr)
        for (const auto& value : found->values)
            names.push_back(value.first);
    return names;
}

} // namespace platform
