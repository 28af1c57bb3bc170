/*
 * Turns a refused reply's status and error body into an exception whose what() and message carry
 * the same text: the body's "error", or "error 500" for status 500 without one.
 */
#include "tallomar/engine/ClockError.h"

namespace tallomar {

namespace {

QString messageFor(int status, const ErrorBody& body)
{
    return body.error.value_or(QStringLiteral("error %1").arg(status));
}

} // namespace

ClockError::ClockError(int status, const ErrorBody& body)
    : std::runtime_error(messageFor(status, body).toStdString()),
      status(status),
      message(messageFor(status, body)),
      code(body.code),
      retryAfter(body.retryAfterSeconds),
      expectedAbove(body.expectedAbove),
      impressionsCompleted(body.impressionsCompleted),
      balanceMicros(body.balanceMicros)
{
}

} // namespace tallomar
