#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace tallomar {

// The application's key equivalents. An accessory shows no menu bar, so the menu is never
// drawn; its keys work while one of our windows has the keyboard.
class MainMenu final : public QObject {
public:
    struct Item {
        QString title;
        QKeySequence keys;
        // The focused widget's slot; none for quitting.
        const char* editSlot = nullptr;
    };

    // Built once per launch; its keys work for as long as `owner` lives.
    static MainMenu* install(std::function<void()> quit, QObject* owner);

    // "Salir de tallomar" first, then the edit items in menu order.
    const std::vector<Item>& items() const { return items_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainMenu(std::function<void()> quit, QObject* owner);

    std::function<void()> quit_;
    std::vector<Item> items_;
};

} // namespace tallomar
