#pragma once
// The window classes the stand-in registers, named in one place so the library can unregister
// them when it is unloaded: a class left behind would point at code that is gone.

namespace WebView2Standin {

inline constexpr wchar_t kConnectionWindowClass[] = L"Glimtak.WebView2Standin.Connection";
inline constexpr wchar_t kViewWindowClass[] = L"Glimtak.WebView2Standin.View";

}  // namespace WebView2Standin
