#pragma once
// The one base for COM objects this program implements (event and completion handlers, the
// stand-in runtime's objects): QueryInterface over the listed interfaces and their parents, and an
// atomic reference count. Plus the callback template that turns a function into a handler object.

#include "host/webview2/webview2_abi.h"

#include "common/scoped_win.h"

#include <atomic>
#include <functional>
#include <new>
#include <utility>

namespace WebView2ToolHost {

// The interface a versioned interface extends; QueryInterface answers for the whole chain.
template <typename Interface>
struct ParentInterface {
    using type = IUnknown;
};
template <>
struct ParentInterface<ICoreWebView2_2> {
    using type = ICoreWebView2;
};
template <>
struct ParentInterface<ICoreWebView2_3> {
    using type = ICoreWebView2_2;
};
template <>
struct ParentInterface<ICoreWebView2Controller2> {
    using type = ICoreWebView2Controller;
};
template <>
struct ParentInterface<ICoreWebView2WebMessageReceivedEventArgs2> {
    using type = ICoreWebView2WebMessageReceivedEventArgs;
};

template <typename Interface>
inline bool InterfaceChainHas(REFIID iid) {
    if constexpr (std::is_same_v<Interface, IUnknown>) {
        return false;
    } else {
        return IsEqualIID(iid, WebView2InterfaceId<Interface>::value) ||
               InterfaceChainHas<typename ParentInterface<Interface>::type>(iid);
    }
}

template <typename... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else {
            (TryInterface<Interfaces>(iid, object) || ...);
        }
        if (*object == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0)
            delete this;
        return remaining;
    }

protected:
    virtual ~ComObject() = default;

private:
    template <typename First, typename...>
    struct FirstOf {
        using type = First;
    };
    using First = typename FirstOf<Interfaces...>::type;

    template <typename Interface>
    bool TryInterface(REFIID iid, void** object) {
        if (!InterfaceChainHas<Interface>(iid))
            return false;
        *object = static_cast<Interface*>(this);
        return true;
    }

    // Starts at one: the creator owns the first reference.
    std::atomic<ULONG> references_{1};
};

// A handler object whose Invoke calls a function; the argument list is taken from the handler
// interface's own Invoke, so one template serves every completion and event handler.
template <typename Interface, typename Method = decltype(&Interface::Invoke)>
class CallbackHandler;

template <typename Interface, typename... Arguments>
class CallbackHandler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Arguments...)> final
    : public ComObject<Interface> {
public:
    using Function = std::function<HRESULT(Arguments...)>;
    explicit CallbackHandler(Function function) : function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
        return function_ ? function_(arguments...) : S_OK;
    }

private:
    Function function_;
};

// Returns the handler holding its one reference; empty only when memory runs out.
template <typename Interface, typename Function>
Glimtak::ScopedComPtr<Interface> Callback(Function&& function) {
    return Glimtak::ScopedComPtr<Interface>::Attach(new (std::nothrow) CallbackHandler<Interface>(
        typename CallbackHandler<Interface>::Function(std::forward<Function>(function))));
}

}  // namespace WebView2ToolHost
