#pragma once

#include <QObject>
#include <functional>

namespace tallomar {

// Whether the question about automatic updates is to be shown, and where its answer goes
// (true: updates download by themselves; false: ask before each). changed() follows every
// assignment of isDue.
class UpdateConsentPrompt final : public QObject {
    Q_OBJECT
public:
    explicit UpdateConsentPrompt(QObject* parent = nullptr) : QObject(parent) {}

    bool isDue() const { return isDue_; }
    void setDue(bool due);

    std::function<void(bool automatic)> onChoose = [](bool) {};

Q_SIGNALS:
    void changed();

private:
    bool isDue_ = false;
};

} // namespace tallomar
