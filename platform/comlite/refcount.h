#pragma once

// Counters of an object's references and of a server library's live objects and locks.

#include <atomic>
#include <cstdint>

namespace comlite {

// Starts at one: the reference of whoever created the object.
class RefCount {
public:
    std::uint32_t increment() { return ++count_; }
    std::uint32_t decrement() { return --count_; }

private:
    std::atomic<std::uint32_t> count_{1};
};

// What keeps a server library loaded: its live objects (class factories included) and the
// locks taken through LockServer.
class ServerUsage {
public:
    void objectCreated() { ++objects_; }
    void objectDestroyed() { --objects_; }
    void lock() { ++locks_; }
    // A lock released more often than taken is ignored rather than counted below zero.
    void unlock()
    {
        long held = locks_.load();
        while (held > 0 && !locks_.compare_exchange_weak(held, held - 1)) {
        }
    }
    bool inUse() const { return objects_.load() > 0 || locks_.load() > 0; }

private:
    std::atomic<long> objects_{0};
    std::atomic<long> locks_{0};
};

// Member of every object of a server library: counts it as live from construction to destruction.
class ServerObject {
public:
    explicit ServerObject(ServerUsage& usage) : usage_(usage) { usage_.objectCreated(); }
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;
    ~ServerObject() { usage_.objectDestroyed(); }
    ServerUsage& usage() const { return usage_; }

private:
    ServerUsage& usage_;
};

} // namespace comlite
