#pragma once

#include <QString>

namespace tallomar {

// The yellow strip warning that the account session expires.
struct ExpiryStrip {
    QString text;         // the whole sentence shown
    bool opening = false; // a connect attempt is opening the browser: the button shows progress

    friend bool operator==(const ExpiryStrip&, const ExpiryStrip&) = default;
};

} // namespace tallomar
