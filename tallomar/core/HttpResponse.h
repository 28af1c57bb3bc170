#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace tallomar {

// A reply that arrived, whatever its status.
struct HttpResponse {
    int status = 0; // 0 when the reply is not HTTP
    QByteArray body{};
    QList<QPair<QByteArray, QByteArray>> headers{};

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // First header of that name, case-insensitive; empty when absent.
    QByteArray header(QByteArrayView name) const;
};

} // namespace tallomar
