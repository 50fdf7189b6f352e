#pragma once
// <coroutine>, or where the standard library has coroutines only under std::experimental
// (libc++ 13, emscripten's), its names brought into std for our code. The compiler itself then
// finds them under std::experimental, which clang 14 still accepts with a warning.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
