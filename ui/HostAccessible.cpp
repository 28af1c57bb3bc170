/*
 * Presents a host's placed tree to assistive technology as a flat list of children. Qt calls
 * hostFactory to make a HostAccessible for a host, which creates one ElementAccessible per
 * identity when first asked and keeps its id in elements_. An element stores no layout data: each
 * question searches the current tree for its identity, so it outlives relayouts and turns invalid
 * once its identity is gone. Presses go back through Host::activate.
 */
#include "ui/HostAccessible.h"

#include "ui/Accessibility.h"
#include "ui/Host.h"
#include "ui/Node.h"

#include <QPointer>

namespace ui {
namespace {

// One element of a host's placed tree, found again by its identity.
class ElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ElementAccessible(Host* host, QString identity) : host_(host), identity_(std::move(identity)) {}

    bool isValid() const override { return element().has_value(); }
    // Elements have no QObject of their own, so Qt can't find them by object; HostAccessible
    // registers them by hand and reaches them by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return host_ ? QAccessible::queryAccessibleInterface(host_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const auto found = element();
        // Only the name is answered; other kinds of text come back empty.
        return found && kind == QAccessible::Name ? found->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto found = element();
        if (!found)
            return {};
        // Rounded outward to whole units: from 10.4 to 20.2 becomes 10 to 21. Only the corner is
        // then mapped to the screen, as the size stays the same.
        const QRect local = found->placed->rect.toAlignedRect();
        return QRect(host_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        const auto found = element();
        return found ? found->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const auto found = element();
        // A button found here means that the host is alive, so host_ can be used below without
        // another check.
        const ButtonTarget* button = found ? found->placed->node->button() : nullptr;
        state.invalid = !found;
        state.focusable = button && button->enabled;
        state.disabled = button && !button->enabled;
        state.focused = button && host_->hasFocus() && host_->focusedButton() == identity_;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Handed out for every element, button or not; actionNames is what tells whether it can be
        // pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const auto found = element();
        const ButtonTarget* button = found ? found->placed->node->button() : nullptr;
        return button && button->enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // The name may come from an earlier actionNames, so activate looks the button up again and
        // checks that it is enabled.
        if (name == pressAction() && host_)
            host_->activate(identity_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The result's `placed` points into the host's tree, so use it within the call and don't keep
    // it past a layout. Empty once the host is destroyed or the identity is no longer placed.
    std::optional<AccessibleElement> element() const
    {
        if (!host_)
            return std::nullopt;
        for (const AccessibleElement& element : accessibleElements(host_->placed()))
            if (element.placed->identity == identity_)
                return element;
        return std::nullopt;
    }

    QPointer<Host> host_;
    QString identity_;
};

// Qt asks with the class names up the inheritance chain, so a subclass of Host is matched at its
// Host step. Null lets Qt go on to other factories.
QAccessibleInterface* hostFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(Host::staticMetaObject.className()))
        if (auto* host = qobject_cast<Host*>(object))
            return new HostAccessible(host);
    return nullptr;
}

} // namespace

HostAccessible::HostAccessible(Host* host) : QAccessibleWidget(host, QAccessible::Grouping) {}

HostAccessible::~HostAccessible()
{
    // Registration gave these interfaces to Qt's cache, which would otherwise keep them after the
    // host's interface is gone.
    for (QAccessible::Id id : std::as_const(elements_))
        QAccessible::deleteAccessibleInterface(id);
}

void HostAccessible::install()
{
    // Every Host constructor calls this; the static's initialiser runs once, so the factory is not
    // installed again.
    static const bool installed = [] {
        QAccessible::installFactory(hostFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The cast holds because the constructor accepts nothing but a Host.
Host* HostAccessible::host() const { return static_cast<Host*>(widget()); }

int HostAccessible::childCount() const { return int(accessibleElements(host()->placed()).size()); }

QAccessibleInterface* HostAccessible::child(int index) const
{
    const auto elements = accessibleElements(host()->placed());
    if (index < 0 || index >= int(elements.size()))
        return nullptr;
    const QString& identity = elements[size_t(index)].placed->identity;
    // One interface per identity, so an element that changes its index keeps the same object.
    // Identities that leave the tree keep their entry until the destructor and are used again if
    // they return.
    auto found = elements_.find(identity);
    if (found == elements_.end())
        found = elements_.insert(identity,
                                 QAccessible::registerAccessibleInterface(new ElementAccessible(host(), identity)));
    return QAccessible::accessibleInterface(found.value());
}

int HostAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const int count = childCount();
    for (int index = 0; index < count; ++index)
        if (this->child(index) == child)
            return index;
    return -1;
}

QAccessibleInterface* HostAccessible::childAt(int x, int y) const
{
    const QPointF point = host()->mapFromGlobal(QPoint(x, y));
    const auto elements = accessibleElements(host()->placed());
    // Searched from the end, so where elements overlap the later one is found. The test uses the
    // rectangle, not a button's hit shape.
    for (int index = int(elements.size()) - 1; index >= 0; --index)
        if (elements[size_t(index)].placed->rect.contains(point))
            return child(index);
    return nullptr;
}

// Goes by the button the host remembers, even while the host lacks the keyboard focus; the
// element's own state reports focus only when the host has it.
QAccessibleInterface* HostAccessible::focusChild() const
{
    const auto elements = accessibleElements(host()->placed());
    for (size_t index = 0; index < elements.size(); ++index)
        if (elements[index].placed->identity == host()->focusedButton())
            return child(int(index));
    return nullptr;
}

} // namespace ui
