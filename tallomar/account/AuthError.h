#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace tallomar {

// The failure of an account call. `network`: no usable answer (a transport failure, or a
// successful reply that did not decode). `server`: a status outside 200-299, 0 when the reply
// was not HTTP; text, attempts and code come from the error body when it has them.
class AuthError : public std::exception {
public:
    enum class Kind { network, server };

    static AuthError network(QString text);
    static AuthError server(QString text, std::optional<qint64> attemptsLeft, int status,
                            std::optional<QString> code);

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }
    const std::optional<qint64>& attemptsLeft() const { return attemptsLeft_; }
    // 0 for `network`.
    int status() const { return status_; }
    const std::optional<QString>& code() const { return code_; }

    // What the user and the log read, in Spanish.
    QString errorDescription() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    AuthError(Kind kind, QString text, std::optional<qint64> attemptsLeft, int status, std::optional<QString> code);

    Kind kind_;
    QString text_;
    std::optional<qint64> attemptsLeft_;
    int status_ = 0;
    std::optional<QString> code_;
    std::string what_;
};

} // namespace tallomar
