#pragma once

#include <QHash>
#include <QString>
#include <any>

namespace ui {

// View-local state kept between renders, keyed by the view's identity. A render pass marks
// what it reads; state that no view read in a pass is dropped, as a view that went away
// forgets its state.
class Store {
public:
    template <class T>
    T& value(const QString& key, T initial)
    {
        auto found = entries_.find(key);
        if (found == entries_.end() || !std::any_cast<T>(&found->value))
            found = entries_.insert(key, Entry{std::any(std::move(initial)), true});
        found->used = true;
        return *std::any_cast<T>(&found->value);
    }
    bool contains(const QString& key) const { return entries_.contains(key); }

    void beginPass();
    void endPass();

private:
    struct Entry {
        std::any value;
        bool used = false;
    };
    QHash<QString, Entry> entries_;
};

} // namespace ui
