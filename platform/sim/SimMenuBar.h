#pragma once

#include "platform/WindowList.h"

#include <QObject>
#include <QString>
#include <vector>

namespace platform::sim {

class FakeWindowList;
class SimDisplays;
class SimStatusItem;

// The status items of the simulated menu bars. Each item is a window of its own width on the
// menu bar of every display that shows one, laid right to left from the display's right edge
// in the order the items were added (a new item lands left of the others, and items that do
// not fit right of a notch end up behind it or left of it). The windows stand in the window
// list at the status level, in front of lower levels, and follow every change of the items or
// the displays. The application's status item joins them when it first gets a length and
// takes its frame from its window on the main display.
class SimMenuBar final : public QObject {
    Q_OBJECT
public:
    static constexpr int statusLevel = WindowList::dockLayer;

    SimMenuBar(SimDisplays& displays, FakeWindowList& windowList);

    // Returns the item's id.
    int addItem(const QString& owner, double width);
    void setWidth(int item, double width);
    void removeItem(int item);
    // Adds `count` items of one width.
    void fill(int count, double width = 28, const QString& owner = QStringLiteral("SystemUIServer"));
    // Places `item` from now on, under `owner` in the window list.
    void attach(SimStatusItem& item, const QString& owner);
    // The number of the item's window on the display at `index` of the display list.
    static quint32 windowNumber(int item, std::size_t index) { return firstWindow + quint32(item) * 16 + quint32(index); }

private:
    struct Item {
        int id = 0;
        QString owner;
        double width = 0;
        bool isStatusItem = false;
    };

    static constexpr quint32 firstWindow = 0x100000;

    void statusItemLengthChanged(const QString& owner);
    void publish();

    SimDisplays& displays_;
    FakeWindowList& windowList_;
    SimStatusItem* statusItem_ = nullptr;
    std::vector<Item> items_;
    std::vector<quint32> published_;
    int nextId_ = 1;
};

} // namespace platform::sim
