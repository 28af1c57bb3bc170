/*
 * Builds the two kinds of account failure through the static factories, the constructor being
 * private, and words them for display.
 */
#include "tallomar/account/AuthError.h"

namespace tallomar {

AuthError::AuthError(Kind kind, QString text, std::optional<qint64> attemptsLeft, int status,
                     std::optional<QString> code)
    : kind_(kind)
    , text_(std::move(text))
    , attemptsLeft_(attemptsLeft)
    , status_(status)
    , code_(std::move(code))
{
    // Comes after the initialisers because errorDescription reads those members. The text is
    // stored since what() returns a pointer into it.
    what_ = errorDescription().toStdString();
}

AuthError AuthError::network(QString text)
{
    return AuthError(Kind::network, std::move(text), std::nullopt, 0, std::nullopt);
}

AuthError AuthError::server(QString text, std::optional<qint64> attemptsLeft, int status,
                            std::optional<QString> code)
{
    return AuthError(Kind::server, std::move(text), attemptsLeft, status, std::move(code));
}

QString AuthError::errorDescription() const
{
    if (kind_ == Kind::network)
        return QStringLiteral("No se pudo conectar: ") + text_;
    // With text "Error" and 2 attempts the result is "Error · te quedan 2 intentos"; without a
    // count, just "Error".
    if (!attemptsLeft_)
        return text_;
    // Always the plural, also for 1 and 0.
    return text_ + QStringLiteral(" · te quedan ") + QString::number(*attemptsLeft_) + QStringLiteral(" intentos");
}

} // namespace tallomar
