/*
 * Implements the getters, setters and collections behind the COM objects that the host receives.
 * Text leaves as a fresh CoTaskMemAlloc copy and objects leave with a reference for the caller,
 * who frees or releases what it gets. Null output pointers are answered with E_POINTER. Header
 * collections are ordered lists searched without regard to ASCII case, and iterators work on their
 * own copy of such a list. A resource request can be held open by deferrals: the arguments count
 * them and run a callback when the count returns to zero.
 */
#include "tools/webview2_standin/standin_objects_win.h"

#include "common/utf_text.h"
#include "common/wide_text_win.h"

#include <cstring>
#include <cwchar>

namespace WebView2Standin {
namespace {

// Lengths are compared first, so the loop never reads past either string. Only A to Z are folded:
// Content-Type matches content-type, while accented letters must match exactly.
bool SameHeaderName(const std::wstring& a, const wchar_t* b) {
    const size_t length = std::wcslen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return true;
}

// A null object is a success with the output set to null, which is how get_Content reports a
// missing body. Interface and Object are separate parameters so that a derived pointer can be
// passed.
template <typename Interface, typename Object>
HRESULT ReturnObject(Object* object, Interface** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = object;
    if (object != nullptr)
        object->AddRef();
    return S_OK;
}

}  // namespace

HRESULT ReturnText(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr)
        return E_POINTER;
    // The extra character is the terminator: two characters need (2 + 1) * 2 = 6 bytes. Empty text
    // therefore still gives a one-character allocation, not null.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

std::wstring WideFromUtf8(const std::string& utf8) {
    return Glimtak::ToWide(Glimtak::Utf8ToUtf16(utf8));
}

std::string Utf8FromWide(const wchar_t* text) {
    return Glimtak::Utf16ToUtf8(Glimtak::FromWide(text));
}

HRESULT StandinAcceleratorKeyArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = kind;
    return S_OK;
}

HRESULT StandinAcceleratorKeyArgs::get_VirtualKey(UINT* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = virtualKey;
    return S_OK;
}

HRESULT StandinAcceleratorKeyArgs::get_KeyEventLParam(INT* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = lParam;
    return S_OK;
}

HRESULT StandinAcceleratorKeyArgs::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* value) {
    if (value == nullptr)
        return E_POINTER;
    // The fields of a key message's lParam, as the platform splits them.
    const UINT32 bits = static_cast<UINT32>(lParam);
    // An lParam of 0xC11D0001 gives repeat count 1, scan code 0x1D, extended 1, menu key 0, was
    // down 1 and released 1. The unsigned copy keeps the shifts free of sign extension when bit 31
    // is set.
    value->RepeatCount = bits & 0xFFFF;
    value->ScanCode = (bits >> 16) & 0xFF;
    value->IsExtendedKey = (bits >> 24) & 1;
    value->IsMenuKeyDown = (bits >> 29) & 1;
    value->WasKeyDown = (bits >> 30) & 1;
    value->IsKeyReleased = (bits >> 31) & 1;
    return S_OK;
}

HRESULT StandinAcceleratorKeyArgs::get_Handled(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = handled ? TRUE : FALSE;
    return S_OK;
}

HRESULT StandinAcceleratorKeyArgs::put_Handled(BOOL value) {
    // Any nonzero BOOL counts as handled, not just TRUE.
    handled = value != FALSE;
    return S_OK;
}

HRESULT StandinNavigationCompletedArgs::get_IsSuccess(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = success ? TRUE : FALSE;
    return S_OK;
}

HRESULT StandinNavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = status;
    return S_OK;
}

HRESULT StandinNavigationCompletedArgs::get_NavigationId(UINT64* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = navigationId;
    return S_OK;
}

HRESULT StandinObjectCollection::get_Count(UINT32* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = static_cast<UINT32>(objects.size());
    return S_OK;
}

HRESULT StandinObjectCollection::GetValueAtIndex(UINT32 index, IUnknown** value) {
    if (value == nullptr)
        return E_POINTER;
    *value = nullptr;
    if (index >= objects.size())
        return E_INVALIDARG;
    return ReturnObject(objects[index].Get(), value);
}

HRESULT StandinWebMessageArgs::get_Source(LPWSTR* value) {
    return ReturnText(source, value);
}

HRESULT StandinWebMessageArgs::get_WebMessageAsJson(LPWSTR* value) {
    return ReturnText(json, value);
}

HRESULT StandinWebMessageArgs::TryGetWebMessageAsString(LPWSTR* value) {
    if (value == nullptr)
        return E_POINTER;
    // A message that is not a string gives an error and a null pointer; the host can still read it
    // as JSON.
    if (!isString) {
        *value = nullptr;
        return E_INVALIDARG;
    }
    return ReturnText(text, value);
}

HRESULT StandinWebMessageArgs::get_AdditionalObjects(ICoreWebView2ObjectCollectionView** value) {
    // Created on first use, so a message without objects reports an empty collection, and later
    // calls return the same one.
    if (!additionalObjects)
        additionalObjects = MakeObject<StandinObjectCollection>();
    return ReturnObject(additionalObjects.Get(), value);
}

HRESULT StandinHeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    if (position >= headers.size())
        return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    HRESULT result = ReturnText(headers[position].first, name);
    if (FAILED(result))
        return result;
    result = ReturnText(headers[position].second, value);
    // The caller gets both strings or neither: when the second copy fails, the first is freed
    // here, because after a failed call the caller has nothing to free.
    if (FAILED(result)) {
        CoTaskMemFree(*name);
        *name = nullptr;
    }
    return result;
}

HRESULT StandinHeaderIterator::get_HasCurrentHeader(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = position < headers.size() ? TRUE : FALSE;
    return S_OK;
}

HRESULT StandinHeaderIterator::MoveNext(BOOL* value) {
    if (value == nullptr)
        return E_POINTER;
    // The position stops at headers.size(). With two headers the calls report TRUE, then FALSE,
    // and further calls keep reporting FALSE.
    if (position < headers.size())
        ++position;
    *value = position < headers.size() ? TRUE : FALSE;
    return S_OK;
}

HRESULT StandinHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    // Repeated headers read as one value joined by commas, as HTTP allows.
    std::wstring joined;
    // Kept apart from joined, because a header with an empty value is present yet adds no text.
    bool found = false;
    for (const auto& header : headers) {
        if (!SameHeaderName(header.first, name))
            continue;
        // The separator goes in from the second match on, so Accept: a followed by accept: b reads
        // as "a, b".
        if (found)
            joined += L", ";
        joined += header.second;
        found = true;
    }
    if (!found) {
        *value = nullptr;
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    return ReturnText(joined, value);
}

HRESULT StandinHeaders::GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** out) {
    if (name == nullptr || out == nullptr)
        return E_POINTER;
    auto iterator = MakeObject<StandinHeaderIterator>();
    if (!iterator)
        return E_OUTOFMEMORY;
    // The iterator gets copies of the matching headers, so later edits to this collection do not
    // reach it. No match still succeeds, with an empty iterator.
    for (const auto& header : headers) {
        if (SameHeaderName(header.first, name))
            iterator->headers.push_back(header);
    }
    *out = iterator.Detach();
    return S_OK;
}

HRESULT StandinHeaders::Contains(LPCWSTR name, BOOL* value) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    *value = FALSE;
    for (const auto& header : headers) {
        if (SameHeaderName(header.first, name))
            *value = TRUE;
    }
    return S_OK;
}

HRESULT StandinHeaders::SetHeader(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    // Removing first drops duplicates in whatever case they were written. The new entry goes to
    // the end, so setting A in the list A, B gives the order B, A.
    RemoveHeader(name);
    headers.emplace_back(name, value);
    return S_OK;
}

HRESULT StandinHeaders::RemoveHeader(LPCWSTR name) {
    if (name == nullptr)
        return E_POINTER;
    // Walks backwards so that an erase shifts only entries already checked. Removing a name that
    // is absent also succeeds.
    for (size_t i = headers.size(); i-- > 0;) {
        if (SameHeaderName(headers[i].first, name))
            headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return S_OK;
}

HRESULT StandinHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator** out) {
    if (out == nullptr)
        return E_POINTER;
    auto iterator = MakeObject<StandinHeaderIterator>();
    if (!iterator)
        return E_OUTOFMEMORY;
    iterator->headers = headers;
    *out = iterator.Detach();
    return S_OK;
}

HRESULT StandinHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr || value == nullptr)
        return E_POINTER;
    // Unlike SetHeader, this keeps existing entries of the same name, and GetHeader then joins
    // them.
    headers.emplace_back(name, value);
    return S_OK;
}

HRESULT StandinRequest::put_Uri(LPCWSTR value) {
    if (value == nullptr)
        return E_POINTER;
    uri = value;
    return S_OK;
}

HRESULT StandinRequest::put_Method(LPCWSTR value) {
    if (value == nullptr)
        return E_POINTER;
    method = value;
    return S_OK;
}

HRESULT StandinRequest::get_Content(IStream** value) {
    return ReturnObject(content.Get(), value);
}

HRESULT StandinRequest::put_Content(IStream* value) {
    content = ScopedComPtr<IStream>::Copy(value);
    return S_OK;
}

HRESULT StandinRequest::get_Headers(ICoreWebView2HttpRequestHeaders** value) {
    // The cast picks the request side of an object that also implements the response interface.
    // The caller gets the live collection, so its edits change this request.
    return ReturnObject(static_cast<ICoreWebView2HttpRequestHeaders*>(headers.Get()), value);
}

HRESULT StandinResponse::get_Content(IStream** value) {
    return ReturnObject(content.Get(), value);
}

HRESULT StandinResponse::put_Content(IStream* value) {
    content = ScopedComPtr<IStream>::Copy(value);
    return S_OK;
}

HRESULT StandinResponse::get_Headers(ICoreWebView2HttpResponseHeaders** value) {
    return ReturnObject(static_cast<ICoreWebView2HttpResponseHeaders*>(headers.Get()), value);
}

HRESULT StandinResponse::get_StatusCode(int* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = statusCode;
    return S_OK;
}

HRESULT StandinResponse::put_StatusCode(int value) {
    // A code out of range leaves the stored one as it was.
    if (value < 100 || value > 999)
        return E_INVALIDARG;
    statusCode = value;
    return S_OK;
}

HRESULT StandinResponse::put_ReasonPhrase(LPCWSTR value) {
    if (value == nullptr)
        return E_POINTER;
    reason = value;
    return S_OK;
}

HRESULT StandinDeferral::Complete() {
    // A second Complete is an error on the platform too.
    if (!onComplete)
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // The callback is moved out and cleared before it runs, so a Complete made from inside it
    // already gets the error. The explicit null is needed because a moved-from std::function has
    // no guaranteed content.
    auto complete = std::move(onComplete);
    onComplete = nullptr;
    complete();
    return S_OK;
}

HRESULT StandinResourceRequestedArgs::get_Request(ICoreWebView2WebResourceRequest** value) {
    return ReturnObject(static_cast<ICoreWebView2WebResourceRequest*>(request.Get()), value);
}

HRESULT StandinResourceRequestedArgs::get_Response(ICoreWebView2WebResourceResponse** value) {
    return ReturnObject(response.Get(), value);
}

HRESULT StandinResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* value) {
    response = ScopedComPtr<ICoreWebView2WebResourceResponse>::Copy(value);
    return S_OK;
}

HRESULT StandinResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** value) {
    if (value == nullptr)
        return E_POINTER;
    auto deferral = MakeObject<StandinDeferral>();
    if (!deferral)
        return E_OUTOFMEMORY;
    ++outstandingDeferrals;
    // The deferral keeps these arguments alive until it is completed.
    AddRef();
    deferral->onComplete = [this] {
        // Two outstanding deferrals take the count from 2 to 0, and the callback runs at the
        // second Complete. It is cleared before the call, so it runs once.
        if (--outstandingDeferrals == 0 && onAllDeferralsComplete) {
            auto done = std::move(onAllDeferralsComplete);
            onAllDeferralsComplete = nullptr;
            done();
        }
        // Must stay last: it may free these arguments, including the counter used above.
        Release();
    };
    *value = deferral.Detach();
    return S_OK;
}

HRESULT StandinResourceRequestedArgs::get_ResourceContext(
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT* value) {
    if (value == nullptr)
        return E_POINTER;
    *value = context;
    return S_OK;
}

}  // namespace WebView2Standin
