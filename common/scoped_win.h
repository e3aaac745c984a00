#pragma once
// RAII owners for the Win32 handles the program holds. Each owner releases exactly the handle it
// stored, cannot be copied, and hands its handle on only by an explicit move.

#include <windows.h>
#include <ole2.h>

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

namespace Glimtak {

// GDI objects made for one use (fonts, brushes, pens, bitmaps).
template <typename Object>
struct GdiObjectTraits {
    static Object Invalid() { return nullptr; }
    static bool IsValid(Object object) { return object != nullptr; }
    static void Close(Object object) { DeleteObject(object); }
};
using ScopedFont = ScopedHandle<HFONT, GdiObjectTraits<HFONT>>;
using ScopedBrush = ScopedHandle<HBRUSH, GdiObjectTraits<HBRUSH>>;

// Icons loaded without LR_SHARED.
struct IconTraits {
    static HICON Invalid() { return nullptr; }
    static bool IsValid(HICON icon) { return icon != nullptr; }
    static void Close(HICON icon) { DestroyIcon(icon); }
};
using ScopedIcon = ScopedHandle<HICON, IconTraits>;

// Selects an object into a device context and puts the previous one back on scope exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR)
            SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// OleInitialize paired with exactly one OleUninitialize, and only when it succeeded.
class OleSession {
public:
    OleSession() {
        const HRESULT result = OleInitialize(nullptr);
        active_ = result == S_OK || result == S_FALSE;
    }
    ~OleSession() {
        if (active_)
            OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
    bool IsActive() const { return active_; }

private:
    bool active_ = false;
};

}  // namespace Glimtak
