#pragma once
// The one bridge from a core engine to a window: engine callbacks run on the
// engine's threads, so each is wrapped to post its values to the window's
// thread, where the window may touch its widgets. The window must destroy
// the engine (which joins its threads) before it destroys itself; calls
// still queued for a destroyed window are dropped by Qt.

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <tuple>
#include <type_traits>

namespace velmoran::gui {

/// Wraps f so that calling the result on any thread runs f with copies of the
/// arguments on receiver's thread, queued behind the events already waiting.
template <class... Args>
std::function<void(Args...)> queuedOn(QObject *receiver,
                                      std::type_identity_t<std::function<void(Args...)>> f) {
    return [receiver, f = std::move(f)](Args... args) {
        QMetaObject::invokeMethod(
            receiver, [f, values = std::make_tuple(std::move(args)...)] { std::apply(f, values); },
            Qt::QueuedConnection);
    };
}

} // namespace velmoran::gui
