#include "platform/native/SecretServicePrompt.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusMessage>

namespace platform::native {

namespace {
const QString secretService = QStringLiteral("org.freedesktop.secrets");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
constexpr int callTimeoutMs = 5000;
} // namespace

SecretServicePrompt::SecretServicePrompt(QDBusConnection bus, QDBusObjectPath path)
    : bus_(std::move(bus)),
      path_(std::move(path)),
      serviceWatcher_(secretService, bus_, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&serviceWatcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { finish(false); });
    // Naming the service makes the bus library drop the signal from any sender but its owner.
    bus_.connect(secretService, path_.path(), promptInterface, QStringLiteral("Completed"), this,
                 SLOT(completed(bool, QDBusVariant)));
}

QCoro::Task<bool> SecretServicePrompt::answer()
{
    QDBusMessage show = QDBusMessage::createMethodCall(secretService, path_.path(), promptInterface,
                                                       QStringLiteral("Prompt"));
    show << QString(); // no parent window of ours
    const QDBusMessage reply = co_await bus_.asyncCall(show, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        finish(false);
    // The service may have answered along with the call's reply.
    if (answer_)
        co_return *answer_;
    co_return co_await qCoro(this, &SecretServicePrompt::answered);
}

void SecretServicePrompt::completed(bool dismissed, const QDBusVariant&)
{
    finish(!dismissed);
}

void SecretServicePrompt::finish(bool completed)
{
    if (answer_)
        return;
    answer_ = completed;
    Q_EMIT answered(completed);
}

} // namespace platform::native
