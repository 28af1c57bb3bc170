/*
 * Sorts Qt's many network errors into the few kinds a caller can act on, and gives each kind one
 * sentence for the user. The sentence is fixed at construction as the text of what(), so a caught
 * std::runtime_error carries it too.
 */
#include "tallomar/core/HttpError.h"

namespace tallomar {

HttpError::HttpError(Kind kind) : std::runtime_error(describe(kind).toStdString()), kind_(kind) {}

HttpError HttpError::from(QNetworkReply::NetworkError error)
{
    // Stays in force for errors not listed below, so one that Qt adds later still gives a valid
    // HttpError.
    Kind kind = Kind::other;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        kind = Kind::cannotConnect;
        break;
    // ContentReSendError means Qt had to send the body again and could not; for the caller that is
    // a lost connection as well.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::ProxyConnectionClosedError:
        kind = Kind::connectionLost;
        break;
    // Nothing here aborts a request but the transfer time-out, which Qt reports as cancelled.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::ProxyTimeoutError:
        kind = Kind::timedOut;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        kind = Kind::secureConnectionFailed;
        break;
    default:
        break;
    }
    return HttpError(kind);
}

QString HttpError::describe(Kind kind)
{
    switch (kind) {
    case Kind::cannotConnect:
        return QStringLiteral("No se pudo conectar con el servidor.");
    case Kind::connectionLost:
        return QStringLiteral("Se perdió la conexión con el servidor.");
    case Kind::timedOut:
        return QStringLiteral("Se agotó el tiempo de espera de la solicitud.");
    case Kind::secureConnectionFailed:
        return QStringLiteral("No se pudo establecer una conexión segura con el servidor.");
    case Kind::invalidRequest:
        return QStringLiteral("La solicitud no es válida.");
    case Kind::other:
        // Leaves the switch for the general sentence, which also covers a value outside the enum.
        break;
    }
    return QStringLiteral("Se produjo un error de red.");
}

} // namespace tallomar
