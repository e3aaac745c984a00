#pragma once
// RAII owners for the Win32 handles the program holds. Each owner releases exactly the handle it
// stored, cannot be copied, and hands its handle on only by an explicit move.

#include <windows.h>
#include <ole2.h>
#include <unknwn.h>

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

// Pens, brushes, fonts and bitmaps made for one use (DeleteObject).
template <typename Object>
struct GdiObjectTraits {
    static Object Invalid() { return nullptr; }
    static bool IsValid(Object object) { return object != nullptr; }
    static void Close(Object object) { DeleteObject(object); }
};
using ScopedPen = ScopedHandle<HPEN, GdiObjectTraits<HPEN>>;
using ScopedBrush = ScopedHandle<HBRUSH, GdiObjectTraits<HBRUSH>>;
using ScopedFont = ScopedHandle<HFONT, GdiObjectTraits<HFONT>>;
using ScopedBitmap = ScopedHandle<HBITMAP, GdiObjectTraits<HBITMAP>>;
using ScopedRegion = ScopedHandle<HRGN, GdiObjectTraits<HRGN>>;

// Memory device contexts that we created (DeleteDC).
struct MemoryDcTraits {
    static HDC Invalid() { return nullptr; }
    static bool IsValid(HDC dc) { return dc != nullptr; }
    static void Close(HDC dc) { DeleteDC(dc); }
};
using ScopedMemoryDc = ScopedHandle<HDC, MemoryDcTraits>;

// A device context borrowed with GetDC, given back with ReleaseDC for the same window.
class ScopedWindowDc {
public:
    explicit ScopedWindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~ScopedWindowDc() {
        if (dc_ != nullptr)
            ReleaseDC(window_, dc_);
    }
    ScopedWindowDc(const ScopedWindowDc&) = delete;
    ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a device context and puts the previous one back on scope exit.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelection() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR)
            SelectObject(dc_, previous_);
    }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// Global memory that has not been handed to the system yet (GlobalFree).
struct GlobalMemoryTraits {
    static HGLOBAL Invalid() { return nullptr; }
    static bool IsValid(HGLOBAL memory) { return memory != nullptr; }
    static void Close(HGLOBAL memory) { GlobalFree(memory); }
};
using ScopedGlobalMemory = ScopedHandle<HGLOBAL, GlobalMemoryTraits>;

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
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

    Interface* Detach() { return std::exchange(pointer_, nullptr); }

    void Reset(Interface* pointer = nullptr) {
        Interface* old = std::exchange(pointer_, pointer);
        if (old != nullptr)
            old->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// Icons loaded without LR_SHARED.
struct IconTraits {
    static HICON Invalid() { return nullptr; }
    static bool IsValid(HICON icon) { return icon != nullptr; }
    static void Close(HICON icon) { DestroyIcon(icon); }
};
using ScopedIcon = ScopedHandle<HICON, IconTraits>;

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
