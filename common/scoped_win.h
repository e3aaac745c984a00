#pragma once
// RAII owners for the Win32 handles the program holds. Each owner releases exactly the handle it
// stored, cannot be copied, and hands its handle on only by an explicit move.

#include <windows.h>

#include <utility>

namespace Glimtak {

template <typename Handle, typename Traits>
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    Handle Get() const { return handle_; }
    bool IsValid() const { return Traits::IsValid(handle_); }
    explicit operator bool() const { return IsValid(); }

    // For out-parameters of creating calls; drops what was held first.
    Handle* Receive() {
        Reset();
        return &handle_;
    }

    Handle Release() { return std::exchange(handle_, Traits::Invalid()); }

    void Reset(Handle handle = Traits::Invalid()) {
        const Handle old = std::exchange(handle_, handle);
        if (Traits::IsValid(old))
            Traits::Close(old);
    }

private:
    Handle handle_ = Traits::Invalid();
};

struct RegistryKeyTraits {
    static HKEY Invalid() { return nullptr; }
    static bool IsValid(HKEY key) { return key != nullptr; }
    static void Close(HKEY key) { RegCloseKey(key); }
};
using ScopedRegistryKey = ScopedHandle<HKEY, RegistryKeyTraits>;

// Kernel handles whose failure value is null (threads, events, mutexes, processes).
struct KernelHandleTraits {
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE handle) { return handle != nullptr; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};
using ScopedKernelHandle = ScopedHandle<HANDLE, KernelHandleTraits>;

// Kernel handles whose failure value is INVALID_HANDLE_VALUE (files, pipes from CreateFile).
struct FileHandleTraits {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE handle) {
        return handle != INVALID_HANDLE_VALUE && handle != nullptr;
    }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};
using ScopedFileHandle = ScopedHandle<HANDLE, FileHandleTraits>;

struct ModuleTraits {
    static HMODULE Invalid() { return nullptr; }
    static bool IsValid(HMODULE module) { return module != nullptr; }
    static void Close(HMODULE module) { FreeLibrary(module); }
};
using ScopedModule = ScopedHandle<HMODULE, ModuleTraits>;

// One counted reference to a COM object. Attach takes over a reference the caller already owns
// (an out-parameter, a fresh object); Copy adds one of its own.
template <typename Interface>
class ScopedComPtr {
public:
    ScopedComPtr() = default;
    ~ScopedComPtr() { Reset(); }
    ScopedComPtr(const ScopedComPtr&) = delete;
    ScopedComPtr& operator=(const ScopedComPtr&) = delete;
    ScopedComPtr(ScopedComPtr&& other) noexcept : pointer_(other.Detach()) {}
    ScopedComPtr& operator=(ScopedComPtr&& other) noexcept {
        if (this != &other)
            Reset(other.Detach());
        return *this;
    }

    static ScopedComPtr Attach(Interface* pointer) {
        ScopedComPtr owner;
        owner.pointer_ = pointer;
        return owner;
    }
    static ScopedComPtr Copy(Interface* pointer) {
        if (pointer != nullptr)
            pointer->AddRef();
        return Attach(pointer);
    }

    Interface* Get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // For out-parameters of creating calls; drops what was held first.
    Interface** Receive() {
        Reset();
        return &pointer_;
    }

    Interface* Detach() { return std::exchange(pointer_, nullptr); }

    void Reset(Interface* pointer = nullptr) {
        Interface* old = std::exchange(pointer_, pointer);
        if (old != nullptr)
            old->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// Memory that a system call allocated with LocalAlloc for the caller to free.
template <typename Pointer>
struct LocalMemoryTraits {
    static Pointer Invalid() { return nullptr; }
    static bool IsValid(Pointer memory) { return memory != nullptr; }
    static void Close(Pointer memory) { LocalFree(reinterpret_cast<HLOCAL>(memory)); }
};
template <typename Pointer>
using ScopedLocalMemory = ScopedHandle<Pointer, LocalMemoryTraits<Pointer>>;

}  // namespace Glimtak
