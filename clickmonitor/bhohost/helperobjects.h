#pragma once

// The helper objects a browser is told to load: the sub-keys of the Browser Helper Objects key,
// each the identifier of a class registered with its in-process server library.

#include "platform/comlite/guid.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct HelperObjectClass {
    comlite::CLSID clsid;
    std::filesystem::path library;
};

// Empty when none is switched on (the key is missing or empty); nullopt with the reason in error
// when the key names no class or lists a class that is not registered.
std::optional<std::vector<HelperObjectClass>> registeredHelperObjects(std::string& error);
