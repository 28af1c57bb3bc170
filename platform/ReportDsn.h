#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace platform {

// scheme://publickey@host[:port][/prefix]/projectid, where the public key is 32 lower-case
// hexadecimal characters and the project a number.
struct ReportDsn {
    QString publicKey;
    QUrl reportsEndpoint; // scheme://host[:port][/prefix]/api/<project>/reports

    // Nullopt for anything else, and for a scheme other than https (http only to loopback).
    static std::optional<ReportDsn> parse(const QString& text);
};

} // namespace platform
