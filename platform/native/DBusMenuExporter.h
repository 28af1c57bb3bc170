#pragma once

#include "platform/MenuItem.h"
#include "platform/native/DBusMenuEvent.h"
#include "platform/native/DBusMenuItemProperties.h"
#include "platform/native/DBusMenuLayoutItem.h"

#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace platform::native {

// Rows published on the bus for a tray to show as its own menu (com.canonical.dbusmenu).
// The tray reads the whole layout and is told when it changes; a row chosen there is reported
// after the tray has its answer, so that nothing it opens holds the tray waiting.
class DBusMenuExporter final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    static void registerTypes();

    // A row keeps its number for the life of the exporter, however the rows around it change,
    // and no other row ever takes it: a tray may report a click for a layout it read earlier.
    // A row is known by its id and its parent's (separators by their place among their
    // parent's); 0 is the menu itself.
    void setRows(const std::vector<MenuItem>& rows);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The id of the row chosen, as the rows give it.
    std::function<void(const QString& id)> onChosen;

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   platform::native::DBusMenuLayoutItem& layout);
    QList<platform::native::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                                       const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<platform::native::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void LayoutUpdated(uint revision, int parent);

private:
    struct Row {
        MenuItem item; // its submenu left empty: the children are listed by id
        std::vector<int> children;
    };

    void add(const std::vector<MenuItem>& rows, int parent, const QString& parentKey);
    int numberFor(const QString& key);
    bool exists(int id) const { return rows_.count(id) != 0; }
    QVariantMap properties(int id, const QStringList& names) const;
    DBusMenuLayoutItem layout(int id, int depth, const QStringList& names) const;
    void choose(int id, const QString& eventId);

    std::vector<MenuItem> published_;
    std::map<int, Row> rows_{{0, Row{}}}; // the rows on show now, by number
    QHash<QString, int> numbers_;         // every row ever shown, by its key
    uint revision_ = 1;
};

} // namespace platform::native
