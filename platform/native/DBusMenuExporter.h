#pragma once

#include "platform/MenuItem.h"
#include "platform/native/DBusMenuEvent.h"
#include "platform/native/DBusMenuItemProperties.h"
#include "platform/native/DBusMenuLayoutItem.h"

#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <functional>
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

    // Ids are numbered from 1 in the rows' order, depth first; 0 is the menu itself.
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

    void add(const std::vector<MenuItem>& rows, int parent);
    bool exists(int id) const { return id >= 0 && id < int(rows_.size()); }
    QVariantMap properties(int id, const QStringList& names) const;
    DBusMenuLayoutItem layout(int id, int depth, const QStringList& names) const;
    void choose(int id, const QString& eventId);

    std::vector<MenuItem> published_;
    std::vector<Row> rows_{Row{}}; // by id, the menu itself first
    uint revision_ = 1;
};

} // namespace platform::native
