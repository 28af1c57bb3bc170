/*
 * Keeps laid-out texts in a list ordered by use, with a hash of iterators into it for lookup.
 */
#include "ui/TextCache.h"

namespace ui {

TextKey TextKey::of(const QString& text, const TextStyle& style, std::optional<double> width)
{
    return {text,
            style.font,
            style.lineHeight.value_or(-1),
            style.lineLimit.value_or(0),
            style.minimumScale,
            style.alignment,
            width.value_or(-1)};
}

size_t qHash(const TextKey& key, size_t seed)
{
    // Equal keys must hash alike, so only fields that operator== compares may go in.
    return qHashMulti(seed, key.text, key.font.size, int(key.font.weight), key.font.tracking, key.lineHeight,
                      key.lineLimit, key.minimumScale, int(key.alignment), key.width);
}

TextCache& TextCache::shared()
{
    static TextCache cache(2048);
    return cache;
}

std::shared_ptr<const TextLines> TextCache::get(const TextKey& key, const std::function<TextLines()>& make)
{
    if (auto found = index_.find(key); found != index_.end()) {
        // splice relinks the node without copying it, so the iterator in index_ stays valid.
        order_.splice(order_.begin(), order_, found.value());
        return found.value()->second;
    }
    // Making may lay out other texts through this cache, so nothing is held across it.
    auto made = std::make_shared<const TextLines>(make());
    order_.emplace_front(key, made);
    index_.insert(key, order_.begin());
    if (order_.size() > capacity_) {
        // The index entry goes first, as its key is read from the list node about to be destroyed.
        index_.remove(order_.back().first);
        order_.pop_back();
    }
    return made;
}

} // namespace ui
