#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

namespace standin {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as it arrived on the wire.
struct Request {
    QByteArray method;
    QString path;     // as sent, percent-encoding kept: "/v1/devices/pairings/a%2Fb"
    QString endpoint; // the path below the base: "devices/pairings/a%2Fb"; empty outside it
    QString query;    // as sent, without the "?"
    HeaderList headers; // in arrival order, names as sent
    QByteArray body;
    QStringList params; // decoded segments matched by "*" in the route

    // First header of that name, case-insensitive; empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The token of "Authorization: Bearer <token>", empty without one.
    QString bearerToken() const;
    QUrlQuery queryItems() const { return QUrlQuery(query); }
};

} // namespace standin
