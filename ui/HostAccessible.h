#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace ui {

class Host;

// The host as the screen reader sees it: a group whose children are the elements of its
// placed tree, looked up again on every question so that they follow the last layout.
class HostAccessible final : public QAccessibleWidget {
public:
    explicit HostAccessible(Host* host);
    ~HostAccessible() override;

    // Installs the factory that gives every Host this interface; once per process.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    Host* host() const;

    mutable QHash<QString, QAccessible::Id> elements_; // by placed identity
};

} // namespace ui
