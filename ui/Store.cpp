/*
 * Brackets a render pass: unmarks every entry, then drops those still unread.
 */
#include "ui/Store.h"

namespace ui {

void Store::beginPass()
{
    for (auto& entry : entries_)
        entry.used = false;
}

void Store::endPass()
{
    entries_.removeIf([](const auto& entry) { return !entry.value().used; });
}

} // namespace ui
