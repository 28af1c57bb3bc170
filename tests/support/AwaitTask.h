#pragma once

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

namespace testsupport {

namespace detail {
template <typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        value.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
} // namespace detail

// Runs a task to its end on a nested event loop and returns its value; an exception the task
// throws is thrown here (QCoro::waitFor would wait forever instead).
template <typename T> T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::runToEnd(std::move(task), value, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

} // namespace testsupport
