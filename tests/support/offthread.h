#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

// Runs call on a thread of its own while this thread keeps handling events, for blocking calls
// whose other end (a server, a window) lives on this thread. nullopt when it has not returned
// within timeout; the call is then left running on its own, so it must own what it uses.
template <class Call>
auto callOffThread(Call call, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    -> std::optional<decltype(call())>
{
    using Result = decltype(call());
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> result = promise->get_future();
    std::thread([promise, call = std::move(call)]() mutable { promise->set_value(call()); }).detach();
    QElapsedTimer clock;
    clock.start();
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (clock.elapsed() > timeout.count())
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return result.get();
}
