#pragma once
// COM for whichever thread the engine encodes or copies on. The encoder's factory needs COM on
// the calling thread, and commands arrive on the runner's control worker, on query threads and on
// any caller's own threads; a mark set once for the process stands for one thread only.

#include <windows.h>
#include <objbase.h>

namespace Glimtak {

// Initialises COM for this thread as a single-threaded apartment for the scope's life, and
// uninitialises it on leaving only when this scope's call counted (S_OK or S_FALSE). A thread
// already in another apartment (RPC_E_CHANGED_MODE) keeps it: COM works there as it is.
class ScopedThreadCom {
public:
    ScopedThreadCom() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        counted_ = result == S_OK || result == S_FALSE;
    }
    ~ScopedThreadCom() {
        if (counted_)
            CoUninitialize();
    }
    ScopedThreadCom(const ScopedThreadCom&) = delete;
    ScopedThreadCom& operator=(const ScopedThreadCom&) = delete;

private:
    bool counted_ = false;
};

}  // namespace Glimtak
