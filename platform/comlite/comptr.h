#pragma once

// Owns one reference to an interface: released when the pointer goes or changes.

#include "platform/comlite/unknown.h"

#include <cstddef>
#include <utility>

namespace comlite {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : p_(other.p_) { addRef(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already holds.
    static ComPtr adopt(T* p)
    {
        ComPtr ptr;
        ptr.p_ = p;
        return ptr;
    }
    // Adds a reference of its own.
    static ComPtr share(T* p)
    {
        ComPtr ptr;
        ptr.p_ = p;
        ptr.addRef();
        return ptr;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    void reset()
    {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Hands the reference to the caller.
    T* detach() { return std::exchange(p_, nullptr); }
    // For out-parameters: releases what is held and lends the slot.
    T** put()
    {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // The object's interface U, empty when it has none.
    template <class U>
    ComPtr<U> as() const
    {
        ComPtr<U> other;
        if (p_)
            p_->QueryInterface(U::iid, other.putVoid());
        return other;
    }

private:
    void addRef()
    {
        if (p_)
            p_->AddRef();
    }

    T* p_ = nullptr;
};

} // namespace comlite
