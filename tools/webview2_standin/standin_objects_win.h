/*
 * Declares the COM objects through which the runtime and the host exchange data, largely as open
 * fields plus interface methods. The runtime can fill the public fields directly, while the host
 * reaches the values through getters and setters. Changes the host makes, such as marking a key
 * handled or supplying a response, land in those fields, where the runtime can read them back.
 * Reference counting comes from ComObject, and MakeObject creates these types without throwing
 * when the allocation fails.
 */
#pragma once
// The small objects the stand-in runtime hands to its callers: settings, event arguments,
// requests, responses, header collections, deferrals, files and object collections.

#include "host/webview2/com_object.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace WebView2Standin {

using Glimtak::ScopedComPtr;
using WebView2ToolHost::ComObject;

// A copy of text in memory the caller frees with CoTaskMemFree, as every WebView2 getter returns.
HRESULT ReturnText(const std::wstring& text, LPWSTR* out);
std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const wchar_t* text);

// A failed allocation gives an empty pointer, so callers test the result before using it. Object
// needs a default constructor; its fields are filled in afterwards.
template <typename Object>
ScopedComPtr<Object> MakeObject() {
    return ScopedComPtr<Object>::Attach(new (std::nothrow) Object());
}

// The switches a host can turn on and off. They start enabled, and setting one stores the value;
// of the nine, IsScriptEnabled alone also notifies the owner.
class StandinSettings final : public ComObject<ICoreWebView2Settings> {
public:
    bool scriptEnabled = true;
    bool webMessageEnabled = true;
    bool defaultScriptDialogsEnabled = true;
    bool statusBarEnabled = true;
    bool devToolsEnabled = true;
    bool defaultContextMenusEnabled = true;
    bool hostObjectsAllowed = true;
    bool zoomControlEnabled = true;
    bool builtInErrorPageEnabled = true;
    // Runs after the new value is stored, so the callback can read scriptEnabled. It may be left
    // empty.
    std::function<void()> onScriptEnabledChanged;

// Generates a getter and setter pair for one flag. The setter works out whether the value changes
// before overwriting it, so putting TRUE on a flag that is already true calls nothing. The BOOL is
// first reduced to true or false, so 2 and TRUE count as the same value.
#define GLIMTAK_STANDIN_FLAG(Name, field)                        \
    HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override { \
        if (value == nullptr)                                    \
            return E_POINTER;                                    \
        *value = field ? TRUE : FALSE;                           \
        return S_OK;                                             \
    }                                                            \
    HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {  \
        const bool changed = field != (value != FALSE);          \
        field = value != FALSE;                                  \
        if (changed)                                             \
            Changed(&field);                                     \
        return S_OK;                                             \
    }
    GLIMTAK_STANDIN_FLAG(IsScriptEnabled, scriptEnabled)
    GLIMTAK_STANDIN_FLAG(IsWebMessageEnabled, webMessageEnabled)
    GLIMTAK_STANDIN_FLAG(AreDefaultScriptDialogsEnabled, defaultScriptDialogsEnabled)
    GLIMTAK_STANDIN_FLAG(IsStatusBarEnabled, statusBarEnabled)
    GLIMTAK_STANDIN_FLAG(AreDevToolsEnabled, devToolsEnabled)
    GLIMTAK_STANDIN_FLAG(AreDefaultContextMenusEnabled, defaultContextMenusEnabled)
    GLIMTAK_STANDIN_FLAG(AreHostObjectsAllowed, hostObjectsAllowed)
    GLIMTAK_STANDIN_FLAG(IsZoomControlEnabled, zoomControlEnabled)
    GLIMTAK_STANDIN_FLAG(IsBuiltInErrorPageEnabled, builtInErrorPageEnabled)
#undef GLIMTAK_STANDIN_FLAG

private:
    // Recognises the flag by its address, which is why the macro passes a pointer to the field and
    // not its value. Reacting to another flag means adding its comparison here.
    void Changed(const bool* field) {
        if (field == &scriptEnabled && onScriptEnabledChanged)
            onScriptEnabledChanged();
    }
};

class StandinAcceleratorKeyArgs final
    : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
    UINT virtualKey = 0;
    // The raw key-message bits; get_PhysicalKeyStatus splits them on request, so there is no
    // second copy to keep in step.
    INT lParam = 0;
    bool handled = false;

    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) override;
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override;
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* value) override;
    HRESULT STDMETHODCALLTYPE
    get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* value) override;
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override;
};

class StandinNavigationCompletedArgs final
    : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
public:
    // Stored separately from status, and neither is derived from the other, so code that reports a
    // failure has to set both.
    bool success = true;
    COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    UINT64 navigationId = 0;

    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override;
};

class StandinFile final : public ComObject<ICoreWebView2File> {
public:
    std::wstring path;
    HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* value) override { return ReturnText(path, value); }
};

// Objects of a page message that are not files: present in the list, but no file.
class StandinOpaqueObject final : public ComObject<IUnknown> {};

class StandinObjectCollection final : public ComObject<ICoreWebView2ObjectCollectionView> {
public:
    // Holds IUnknown so that files and opaque objects can share one list; the host tells them
    // apart with QueryInterface.
    std::vector<ScopedComPtr<IUnknown>> objects;
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override;
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override;
};

class StandinWebMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs2> {
public:
    std::wstring source;
    std::wstring json;
    // Decides whether TryGetWebMessageAsString returns text or fails; the host cannot reach text
    // while this is false.
    bool isString = false;
    std::wstring text;
    ScopedComPtr<StandinObjectCollection> additionalObjects;

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE
    get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) override;
};

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// Owns its list, so it stays valid after the collection it came from changes or goes away. A
// position equal to headers.size() means the end.
class StandinHeaderIterator final : public ComObject<ICoreWebView2HttpHeadersCollectionIterator> {
public:
    HeaderList headers;
    size_t position = 0;
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* value) override;
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* value) override;
};

// Request and response headers share one implementation; names compare without ASCII case.
class StandinHeaders final
    : public ComObject<ICoreWebView2HttpRequestHeaders, ICoreWebView2HttpResponseHeaders> {
public:
    // Kept in order with duplicates allowed, so lookups are linear scans that may find several
    // entries for one name.
    HeaderList headers;
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;
    HRESULT STDMETHODCALLTYPE
    GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE
    GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override;
    HRESULT STDMETHODCALLTYPE AppendHeader(LPCWSTR name, LPCWSTR value) override;
};

class StandinRequest final : public ComObject<ICoreWebView2WebResourceRequest> {
public:
    std::wstring uri;
    std::wstring method = L"GET";
    ScopedComPtr<IStream> content;
    // Created with the request, so get_Headers hands out the same collection each time.
    ScopedComPtr<StandinHeaders> headers = MakeObject<StandinHeaders>();

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return ReturnText(uri, value); }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override {
        return ReturnText(method, value);
    }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR value) override;
    HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* value) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** value) override;
};

class StandinResponse final : public ComObject<ICoreWebView2WebResourceResponse> {
public:
    ScopedComPtr<IStream> content;
    ScopedComPtr<StandinHeaders> headers = MakeObject<StandinHeaders>();
    // Code that assigns this field directly bypasses the check in put_StatusCode, which limits it
    // to 100 to 999.
    int statusCode = 200;
    std::wstring reason = L"OK";

    HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override;
    HRESULT STDMETHODCALLTYPE put_Content(IStream* value) override;
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders** value) override;
    HRESULT STDMETHODCALLTYPE get_StatusCode(int* value) override;
    HRESULT STDMETHODCALLTYPE put_StatusCode(int value) override;
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* value) override {
        return ReturnText(reason, value);
    }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR value) override;
};

class StandinDeferral final : public ComObject<ICoreWebView2Deferral> {
public:
    // The creator supplies what completing means. The first Complete empties it, and an empty
    // function makes Complete fail, so it must be set before the deferral is handed out.
    std::function<void()> onComplete;
    HRESULT STDMETHODCALLTYPE Complete() override;
};

// Pairs one request with the response the host may supply, either at once or later under a
// deferral.
class StandinResourceRequestedArgs final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
public:
    ScopedComPtr<StandinRequest> request = MakeObject<StandinRequest>();
    // Null until a response is supplied. Held by interface, so it need not be a StandinResponse.
    ScopedComPtr<ICoreWebView2WebResourceResponse> response;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
    // Raised by GetDeferral and lowered when a deferral completes. While it is above zero, the
    // host may still supply or replace the response.
    int outstandingDeferrals = 0;
    // Runs when the count falls back to zero. If it is not set at that moment nothing is called,
    // and without deferrals it does not run, so the owner has to check the count itself.
    std::function<void()> onAllDeferralsComplete;

    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override;
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** value) override;
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** value) override;
    HRESULT STDMETHODCALLTYPE
    get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* value) override;
};

}  // namespace WebView2Standin
