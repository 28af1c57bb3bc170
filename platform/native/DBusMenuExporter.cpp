/*
 * Serves a menu tree to trays over D-Bus. setRows flattens the tree into rows_, keyed by number
 * with 0 as the root, and announces a new revision; the tray then reads it back through GetLayout
 * and the property calls. Clicks return as numbers through Event or EventGroup, pass the checks in
 * choose() and reach onChosen as the row's own id. registerTypes must run before these types can
 * cross the bus.
 */
#include "platform/native/DBusMenuExporter.h"

#include <QDBusMetaType>

namespace platform::native {

void DBusMenuExporter::registerTypes()
{
    qDBusRegisterMetaType<DBusMenuLayoutItem>();
    qDBusRegisterMetaType<DBusMenuItemProperties>();
    qDBusRegisterMetaType<QList<DBusMenuItemProperties>>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<QList<DBusMenuEvent>>();
}

void DBusMenuExporter::setRows(const std::vector<MenuItem>& rows)
{
    // Unchanged rows send no signal, which spares the tray a re-read.
    if (rows == published_)
        return;
    published_ = rows;
    rows_ = {{0, Row{}}};
    add(rows, 0, {});
    // The revision rises before it is sent, so GetLayout answers with the same number; parent 0
    // marks the whole tree as changed.
    Q_EMIT LayoutUpdated(++revision_, 0);
}

void DBusMenuExporter::add(const std::vector<MenuItem>& rows, int parent, const QString& parentKey)
{
    QHash<QString, int> seen; // siblings so far by id: separators, and any id given twice
    for (const MenuItem& item : rows) {
        // The key is the path of ids plus a count among equal siblings: "open" given twice at the
        // top yields "\nopen\n0" and "\nopen\n1".
        const QString key = parentKey + '\n' + item.id + '\n' + QString::number(seen[item.id]++);
        const int id = numberFor(key);
        rows_[parent].children.push_back(id);
        Row& row = rows_[id] = Row{item, {}};
        // The children list now stands for the submenu, so the nested copy is dropped.
        row.item.submenu.clear();
        add(item.submenu, id, key);
    }
}

// Numbers outlive setRows and are not reused, so a row keeps its number across updates and a late
// click cannot land on a different row. Counting starts at 1 because 0 is the root.
int DBusMenuExporter::numberFor(const QString& key)
{
    const auto known = numbers_.constFind(key);
    if (known != numbers_.constEnd())
        return *known;
    const int number = int(numbers_.size()) + 1;
    numbers_.insert(key, number);
    return number;
}

QVariantMap DBusMenuExporter::properties(int id, const QStringList& names) const
{
    QVariantMap all;
    const Row& row = rows_.at(id);
    // Values at the protocol's defaults are left out: a row without "enabled" is enabled.
    if (!row.children.empty())
        all.insert("children-display", QStringLiteral("submenu"));
    if (id != 0) {
        const MenuItem& item = row.item;
        if (item.isSeparator) {
            all.insert("type", QStringLiteral("separator"));
        } else {
            // An underscore marks a mnemonic; a title's own is doubled.
            all.insert("label", QString(item.title).replace('_', QStringLiteral("__")));
            if (!item.enabled)
                all.insert("enabled", false);
            if (item.checked) {
                all.insert("toggle-type", QStringLiteral("checkmark"));
                all.insert("toggle-state", 1);
            }
        }
    }
    if (names.isEmpty())
        return all;
    QVariantMap asked;
    for (const QString& name : names)
        if (all.contains(name))
            asked.insert(name, all.value(name));
    return asked;
}

DBusMenuLayoutItem DBusMenuExporter::layout(int id, int depth, const QStringList& names) const
{
    DBusMenuLayoutItem item{id, properties(id, names), {}};
    // A negative depth descends without limit, 0 gives the row alone and 1 adds its direct
    // children.
    if (depth != 0)
        for (const int child : rows_.at(id).children)
            item.children.append(layout(child, depth < 0 ? depth : depth - 1, names));
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout)
{
    // An unknown parent falls back to the root, so the tray gets the whole menu.
    layout = this->layout(exists(parentId) ? parentId : 0, recursionDepth, propertyNames);
    return revision_;
}

QList<DBusMenuItemProperties> DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                   const QStringList& propertyNames)
{
    QList<DBusMenuItemProperties> found;
    for (const int id : ids)
        if (exists(id))
            found.append({id, properties(id, propertyNames)});
    return found;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    return QDBusVariant(exists(id) ? properties(id, {name}).value(name) : QVariant());
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    choose(id, eventId);
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events)
{
    // Unknown ids are handed back to the caller while the remaining events still take effect.
    QList<int> unknown;
    for (const DBusMenuEvent& event : events)
        if (!exists(event.id))
            unknown.append(event.id);
        else
            choose(event.id, event.eventId);
    return unknown;
}

void DBusMenuExporter::choose(int id, const QString& eventId)
{
    // Other events, such as hovering, are ignored, and so are rows gone since the tray last read
    // the menu.
    if (eventId != "clicked" || !exists(id) || id == 0)
        return;
    const Row& row = rows_.at(id);
    if (row.item.isSeparator || !row.item.enabled || !row.children.empty())
        return;
    // Reported once the tray has its answer: what the row opens may wait for the user.
    QMetaObject::invokeMethod(this, [this, chosen = row.item.id] {
        // chosen is a copy of the id, since setRows may have rebuilt rows_ by the time this runs.
        if (onChosen)
            onChosen(chosen);
    }, Qt::QueuedConnection);
}

bool DBusMenuExporter::AboutToShow(int)
{
    // The layout is kept current as the rows change: nothing to fetch first.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (const int id : ids)
        if (!exists(id))
            idErrors.append(id);
    // Empty because no submenu needs a re-read; unknown ids go out through idErrors.
    return {};
}

} // namespace platform::native
