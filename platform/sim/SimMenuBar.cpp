/*
 * Turns a list of items into menu bar windows. Changes to items, status item length or displays
 * all end in publish(), which lays everything out afresh, swaps its earlier windows in the shared
 * list for the new ones and then hands the status item its frame. Windows put there by others are
 * recognised by not being among the numbers last published, and are kept.
 */
#include "platform/sim/SimMenuBar.h"

#include "platform/sim/FakeWindowList.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimStatusItem.h"

#include <algorithm>

namespace platform::sim {

SimMenuBar::SimMenuBar(SimDisplays& displays, FakeWindowList& windowList)
    : displays_(displays), windowList_(windowList)
{
    connect(&displays_, &Displays::changed, this, &SimMenuBar::publish);
}

int SimMenuBar::addItem(const QString& owner, double width)
{
    items_.push_back({nextId_, owner, width});
    publish();
    return nextId_++;
}

void SimMenuBar::setWidth(int item, double width)
{
    for (Item& entry : items_)
        if (entry.id == item)
            entry.width = width;
    publish();
}

void SimMenuBar::removeItem(int item)
{
    std::erase_if(items_, [&](const Item& entry) { return entry.id == item; });
    publish();
}

void SimMenuBar::fill(int count, double width, const QString& owner)
{
    for (int i = 0; i < count; ++i)
        items_.push_back({nextId_++, owner, width});
    publish();
}

void SimMenuBar::attach(SimStatusItem& item, const QString& owner)
{
    statusItem_ = &item;
    // Neither side owns the other: the callback uses this menu bar and `statusItem_` is a plain
    // pointer, so no length change may arrive once either is gone.
    item.onLengthChanged = [this, owner] { statusItemLengthChanged(owner); };
}

void SimMenuBar::statusItemLengthChanged(const QString& owner)
{
    const auto entry = std::find_if(items_.begin(), items_.end(), [](const Item& item) { return item.isStatusItem; });
    // Once added, the entry stays even at length 0, where publish() skips it; a later length
    // brings it back at the same place in the order.
    if (entry != items_.end())
        entry->width = statusItem_->length();
    else if (statusItem_->length() > 0)
        items_.push_back({nextId_++, owner, statusItem_->length(), true});
    publish();
}

void SimMenuBar::publish()
{
    std::vector<WindowList::Window> bar;
    std::optional<Rect> statusItemFrame;
    const std::vector<Display> displays = displays_.displays();
    const std::optional<Display> main = displays_.mainDisplay();
    for (std::size_t index = 0; index < displays.size(); ++index) {
        const Rect& frame = displays[index].frame;
        // The strip between the tops of the full and visible frames: 982 - 950 = 32 on the default
        // built-in display. No strip means no menu bar, hence no windows.
        const double height = frame.maxY() - displays[index].visibleFrame.maxY();
        if (height <= 0)
            continue;
        double right = frame.maxX();
        for (const Item& item : items_) {
            if (item.width <= 0)
                continue;
            // Two items of width 28 on a display 1512 wide start at x 1484 and 1456.
            right -= item.width;
            WindowList::Window window;
            // Depends only on the item's id and the display's index, so a window keeps its number
            // while it is laid out again. Ids are 16 apart: item 1 has 0x100010 on the first
            // display and 0x100011 on the second.
            window.number = windowNumber(item.id, index);
            window.ownerName = item.owner;
            window.layer = statusLevel;
            window.bounds = Rect{right, frame.maxY() - height, item.width, height};
            window.isOnScreen = true;
            // An item pushed past the left edge still gets a window in the list, but the status
            // item is then given no frame.
            if (item.isStatusItem && displays[index] == main && right >= frame.minX())
                statusItemFrame = window.bounds;
            bar.push_back(std::move(window));
        }
    }

    // Whatever else a test put in the list stays, the menu bars in front of their level.
    std::vector<WindowList::Window> others;
    // Must run before `published_` is refilled, as it tells the earlier windows of this menu bar
    // from the rest by their old numbers.
    if (windowList_.list)
        for (WindowList::Window& window : *windowList_.list)
            if (std::find(published_.begin(), published_.end(), window.number) == published_.end())
                others.push_back(std::move(window));
    published_.clear();
    for (const WindowList::Window& window : bar)
        published_.push_back(window.number);
    // Relies on the others standing front to back by layer: those before this point are above the
    // status level and go in front of the bar, the rest behind it.
    const auto behind = std::find_if(others.begin(), others.end(),
                                     [](const WindowList::Window& window) { return window.layer <= statusLevel; });
    bar.insert(bar.begin(), std::make_move_iterator(others.begin()), std::make_move_iterator(behind));
    bar.insert(bar.end(), std::make_move_iterator(behind), std::make_move_iterator(others.end()));
    // A list that had no value gains one here, so any change to the items or displays makes the
    // window list answer again.
    windowList_.list = std::move(bar);
    // Last, so that whoever reacts to the frame already finds the matching window in the list.
    if (statusItem_)
        statusItem_->setWindowFrame(statusItemFrame);
}

} // namespace platform::sim
