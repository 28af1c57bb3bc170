#pragma once

#include "ui/View.h"

#include <QAccessible>
#include <QString>

namespace ui {

struct Placed;

// What the desktop's screen reader is told of a view.
struct Accessibility {
    QString label;
    QAccessible::Role role = QAccessible::NoRole;
    bool hidden = false;
};

// Names the view for the screen reader, which reads it as one element of `role` (a button
// keeps its own role when none is given).
Modifier accessibilityLabel(const QString& label, QAccessible::Role role = QAccessible::NoRole);
// Leaves the view and everything in it out of what the screen reader sees.
Modifier accessibilityHidden();

// One element the screen reader sees in a placed tree.
struct AccessibleElement {
    const Placed* placed = nullptr;
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
};

// The elements of a placed tree in reading order: buttons and labelled views as one element
// each, texts elsewhere on their own; hidden views are skipped.
std::vector<AccessibleElement> accessibleElements(const Placed& root);

} // namespace ui
