#pragma once
// Every slot and event handler of the windows runs through RunGuarded: an error raised inside is shown
// through the Dialogs service and never leaves the handler, so Qt never sees an exception.
#include <functional>
#include <type_traits>
#include <utility>

// Runs the work; answers false when it raised an error (already shown). An Exception with an empty message ends the
// work silently.
bool RunGuarded(const std::function<void()> &work);

// A callable for connect(): the same work, guarded. Work that takes no arguments ignores the signal's.
template <class F>
auto Guarded(F &&work)
{
    return [w = std::forward<F>(work)](auto &&...args) {
        RunGuarded([&] {
            if constexpr (std::is_invocable_v<const std::decay_t<F> &, decltype(args)...>)
                w(std::forward<decltype(args)>(args)...);
            else
                w();
        });
    };
}
