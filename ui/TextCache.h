#pragma once

#include "ui/Fonts.h"

#include <QHash>
#include <functional>
#include <list>
#include <memory>

namespace ui {

// What a laid-out text depends on: its characters, the style's layout (not its colour) and the
// width it was laid out in (negative: none).
struct TextKey {
    QString text;
    Font font;
    double lineHeight = -1;
    int lineLimit = 0;
    double minimumScale = 1;
    HAlign alignment = HAlign::leading;
    double width = -1;

    static TextKey of(const QString& text, const TextStyle& style, std::optional<double> width);
    bool operator==(const TextKey&) const = default;
};

size_t qHash(const TextKey& key, size_t seed = 0);

// Texts laid out once and drawn many times: the least recently used are dropped beyond
// `capacity`. One instance serves the whole process's measuring and painting.
class TextCache {
public:
    explicit TextCache(size_t capacity) : capacity_(capacity) {}
    static TextCache& shared();

    // The cached lines for `key`, made with `make` when absent.
    std::shared_ptr<const TextLines> get(const TextKey& key, const std::function<TextLines()>& make);
    size_t size() const { return order_.size(); }
    size_t capacity() const { return capacity_; }

private:
    using Entry = std::pair<TextKey, std::shared_ptr<const TextLines>>;
    size_t capacity_;
    std::list<Entry> order_; // most recently used first
    QHash<TextKey, std::list<Entry>::iterator> index_;
};

} // namespace ui
