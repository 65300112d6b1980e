#pragma once
// Qt ends the process when an exception leaves a slot or an event handler. Every handler that can throw
// runs its body through `guarded`, which turns the exception into the usual error box; the operation ends
// there and the program goes on.
//
//     connect(button, &QPushButton::clicked, this, [this] { guarded([&] { transfer(); }); });

#include <exception>
#include <utility>

namespace platform {

// Shows the error of the exception being handled (call only inside a catch block).
void reportCurrentException() noexcept;

// Runs `body`; true when it ended normally, false when it threw (the error has then been shown).
template <typename Body>
bool guarded(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

} // namespace platform
