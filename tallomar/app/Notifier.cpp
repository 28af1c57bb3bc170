/*
 * Turns two events, the payout minimum reached and a session about to expire, into desktop
 * notifications, and routes clicks on them to the callbacks its owner set. Both events go through
 * send(), a coroutine that asks for permission, copies the picture if there is one, posts, and
 * writes the outcome to stderr. The identifier given at posting comes back with the click and is
 * what tells the two notices apart. The center, defaults and assets are held by reference, so they
 * must outlive this object.
 */
#include "tallomar/app/Notifier.h"

#include "platform/Defaults.h"
#include "platform/NotificationCenter.h"
#include "tallomar/core/Assets.h"
#include "tallomar/menubar/model/PresentationText.h"
#include "tallomar/panel/AsCurrency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <cstdio>

namespace tallomar {

namespace {

const QString payoutIdentifier = QStringLiteral("payout-reached");
const QString expiryIdentifier = QStringLiteral("session-expiring");
const double payoutMinimumDollars = 10.0;

void writeNotice(const QString& message)
{
    const QByteArray line = (QStringLiteral("[aviso] ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

Notifier::Notifier(platform::NotificationCenter& center, const platform::Defaults& defaults, const Assets& assets,
                   QString pictureDirectory, QObject* parent)
    : QObject(parent),
      center_(center),
      defaults_(defaults),
      assets_(assets),
      pictureDirectory_(std::move(pictureDirectory))
{
    connect(&center_, &platform::NotificationCenter::clicked, this, &Notifier::clicked);
}

void Notifier::reachedPayout(bool payoutsEnabled)
{
    if (!payoutEnabled(defaults_))
        return;
    // The argument payoutsEnabled only picks the wording; the user's own switch was checked above.
    // The returned task is dropped, which in QCoro leaves the coroutine running on its own.
    send(payoutIdentifier, payoutContent(payoutsEnabled), assets_.confettiURL());
}

void Notifier::sessionExpiring(qint64 days)
{
    send(expiryIdentifier,
         {QStringLiteral("Tu Mac se desconecta ") + expiryPhrase(days),
          QStringLiteral("Haz clic para reconectarla y seguir ganando."), QStringLiteral("Reconectar")},
         std::nullopt);
}

QCoro::Task<bool> Notifier::requestPermission()
{
    using Answer = platform::NotificationCenter::Permission::Answer;
    const auto permission = co_await center_.requestPermission();
    switch (permission.answer) {
    case Answer::granted: co_return true;
    case Answer::denied:
        writeNotice(QStringLiteral("macOS no dio permiso de notificaciones (Configuración → Notificaciones)"));
        co_return false;
    case Answer::failed:
        writeNotice(QStringLiteral("no se pudo pedir permiso: ") + permission.error);
        co_return false;
    }
    // Reached only by a value outside the three cases, which counts as not granted.
    co_return false;
}

bool Notifier::payoutEnabled(const platform::Defaults& defaults)
{
    return defaults.boolean(QStringLiteral("payoutNoticeEnabled")).value_or(true);
}

Notifier::Content Notifier::payoutContent(bool payoutsEnabled)
{
    const QString minimum = asCurrency(payoutMinimumDollars);
    if (payoutsEnabled)
        return {QStringLiteral("Ya puedes retirar"),
                QStringLiteral("Tienes ") + minimum + QStringLiteral(". Haz clic para ir a Retiros.")};
    return {QStringLiteral("Llegaste al mínimo"),
            QStringLiteral("Ya juntaste ") + minimum + QStringLiteral(". Los retiros todavía no están disponibles.")};
}

// The arguments are taken by value because the callers do not wait for the coroutine: references
// to their temporaries would dangle after the first suspension.
QCoro::Task<> Notifier::send(QString identifier, Content content, std::optional<QUrl> picture)
{
    // The notifier may be destroyed while the permission answer is pending, and its members are
    // read afterwards. Once the post is under way no member is touched, so one check is enough.
    const QPointer<Notifier> self(this);
    const bool permitted = co_await requestPermission();
    if (!self || !permitted)
        co_return;
    platform::NotificationCenter::Notification notification{identifier, content.title, content.body, {}, true,
                                                            content.actionTitle};
    // A picture that cannot be copied leaves the path empty, and the notice is still posted.
    if (picture)
        notification.picturePath = attachment(*picture).value_or(QString());
    const std::optional<QString> refused = co_await center_.post(std::move(notification));
    if (refused)
        writeNotice(QStringLiteral("macOS no aceptó la notificación: ") + *refused);
    else
        writeNotice(QStringLiteral("enviado: ") + content.title);
}

std::optional<QString> Notifier::attachment(const QUrl& picture) const
{
    const QString source = picture.toLocalFile();
    // Keyed by file name alone, so pictures from different folders need distinct names.
    const QString copy = QDir(pictureDirectory_).filePath(QFileInfo(source).fileName());
    QFile original(source);
    if (!original.open(QIODevice::ReadOnly)) {
        writeNotice(QStringLiteral("sin imagen: ") + original.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = original.readAll();
    // One copy serves every notice; it is written again only when the picture itself changed.
    if (QFile existing(copy); existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return copy;
    // QSaveFile writes to a temporary file and renames it on commit, so the old copy stays whole
    // if writing fails halfway.
    QSaveFile replacement(copy);
    if (!replacement.open(QIODevice::WriteOnly) || replacement.write(bytes) != bytes.size() || !replacement.commit()) {
        writeNotice(QStringLiteral("sin imagen: ") + replacement.errorString());
        return std::nullopt;
    }
    return copy;
}

void Notifier::clicked(const QString& identifier)
{
    // An expiry click ends here even with no callback set; any other identifier opens the payouts
    // page.
    if (identifier == expiryIdentifier) {
        if (onReconnect)
            onReconnect();
        return;
    }
    if (openDashboard)
        openDashboard(QStringLiteral("/payouts"));
}

} // namespace tallomar
