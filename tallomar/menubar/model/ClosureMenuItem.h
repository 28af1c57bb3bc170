#pragma once

#include <QString>
#include <functional>

namespace tallomar {

// A menu row made in code that runs its own handler when chosen; the handler keeps alive
// whatever it holds for as long as the item lives.
class ClosureMenuItem {
public:
    ClosureMenuItem(QString title, std::function<void()> handler);
    static ClosureMenuItem separator();

    const QString& title() const { return title_; }
    bool isSeparator() const { return !handler_; }
    void fire() const;

private:
    ClosureMenuItem() = default;

    QString title_;
    std::function<void()> handler_;
};

} // namespace tallomar
