// A stand-in browser loader that accepts the request to create an environment and never
// answers it, so the host's reveal time-out and its splash can be watched.

#include <windows.h>
#include <unknwn.h>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR, IUnknown*, IUnknown*) {
    return S_OK;
}
