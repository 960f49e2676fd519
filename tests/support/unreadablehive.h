#pragma once

#include "platform/paths/paths.h"

#include <QtTest>

#include <filesystem>

// While it lives a folder stands in the place of a hive file: a hive that cannot be read is never
// written over, so every value of that root fails to store.
class UnreadableHive {
public:
    explicit UnreadableHive(const char* hiveName = "LocalMachine.hive")
        : path_(platform::registryDir() / hiveName)
    {
        std::filesystem::remove(path_);
        QVERIFY(std::filesystem::create_directories(path_));
    }
    ~UnreadableHive()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    UnreadableHive(const UnreadableHive&) = delete;
    UnreadableHive& operator=(const UnreadableHive&) = delete;

private:
    std::filesystem::path path_;
};
