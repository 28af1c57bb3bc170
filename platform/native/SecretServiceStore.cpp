#include "platform/native/SecretServiceStore.h"

#include "platform/native/SecretServicePrompt.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <libsecret/secret.h>

#include <memory>

namespace platform::native {

namespace {

// A stuck daemon must not hold the caller for the bus's default 25 seconds.
constexpr int callTimeoutMs = 5000;

const SecretSchema* genericSchema()
{
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using Object = std::unique_ptr<T, ObjectUnref>;

struct HashUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

SecretStore::Status statusOf(const GError* error)
{
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return SecretStore::Status::locked;
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return SecretStore::Status::denied;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY))
        return SecretStore::Status::timedOut;
    return SecretStore::Status::failed;
}

SecretStore::Status statusOf(const QDBusMessage& reply)
{
    if (reply.errorName() == QLatin1String("org.freedesktop.Secret.Error.IsLocked"))
        return SecretStore::Status::locked;
    switch (QDBusError(reply).type()) {
    case QDBusError::AccessDenied: return SecretStore::Status::denied;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut: return SecretStore::Status::timedOut;
    default: return SecretStore::Status::failed;
    }
}

// libsecret keeps one shared connection; it is opened on first use.
SecretService* connectedService(Error& error)
{
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    error.reset(raw);
    if (!service)
        return nullptr;
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service), callTimeoutMs);
    // The singleton stays alive inside libsecret; drop the reference this call added.
    g_object_unref(service);
    return service;
}

std::unique_ptr<GHashTable, HashUnref> attributesFor(const QByteArray& service, const QByteArray& account)
{
    std::unique_ptr<GHashTable, HashUnref> attributes(g_hash_table_new(g_str_hash, g_str_equal));
    // The table borrows the strings; the callers keep them alive for the call.
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(service.constData()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(account.constData()));
    return attributes;
}

struct Search {
    SecretStore::Status status = SecretStore::Status::failed;
    ItemList items;
};

Search search(SecretService* service, const QString& serviceName, const QString& account, int flags)
{
    const QByteArray serviceBytes = serviceName.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const auto attributes = attributesFor(serviceBytes, accountBytes);
    GError* raw = nullptr;
    GList* found = secret_service_search_sync(service, genericSchema(), attributes.get(),
                                              static_cast<SecretSearchFlags>(flags), nullptr, &raw);
    Error error(raw);
    if (error)
        return {statusOf(error.get()), nullptr};
    return {found ? SecretStore::Status::ok : SecretStore::Status::notFound, ItemList(found)};
}

// The collection new items go to; none, with ok, when the service has no default collection.
Object<SecretCollection> defaultCollection(SecretService* service, SecretStore::Status& status)
{
    GError* raw = nullptr;
    Object<SecretCollection> collection(
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    Error error(raw);
    status = error ? statusOf(error.get()) : SecretStore::Status::ok;
    return collection;
}

// What a search that found nothing means. The item is definitely not there only where it
// could have been kept: behind a locked default collection it may be hidden, and without a
// default collection nothing could keep it.
SecretStore::Status absence(SecretService* service)
{
    SecretStore::Status status = SecretStore::Status::ok;
    const Object<SecretCollection> collection = defaultCollection(service, status);
    if (status != SecretStore::Status::ok)
        return status;
    if (!collection)
        return SecretStore::Status::noCollection;
    return secret_collection_get_locked(collection.get()) ? SecretStore::Status::locked : SecretStore::Status::notFound;
}

QDBusMessage serviceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                          QStringLiteral("/org/freedesktop/secrets"),
                                          QStringLiteral("org.freedesktop.Secret.Service"), method);
}

} // namespace

SecretServiceStore::SecretServiceStore(QString service) : service_(std::move(service)) {}

SecretStore::ReadResult SecretServiceStore::read(const QString& account)
{
    Error error;
    SecretService* service = connectedService(error);
    if (!service)
        return {statusOf(error.get()), {}};
    const Search found = search(service, service_, account, SECRET_SEARCH_LOAD_SECRETS);
    if (found.status == Status::notFound)
        return {absence(service), {}};
    if (found.status != Status::ok)
        return {found.status, {}};

    auto* item = SECRET_ITEM(found.items->data);
    if (secret_item_get_locked(item))
        return {Status::locked, {}};
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    if (!value) {
        GError* raw = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &raw)) {
            error.reset(raw);
            return {statusOf(error.get()), {}};
        }
        value.reset(secret_item_get_secret(item));
        if (!value)
            return {Status::failed, {}};
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return {Status::ok, QByteArray(bytes, static_cast<qsizetype>(length))};
}

SecretStore::Status SecretServiceStore::write(const QString& account, const QByteArray& secret)
{
    Error error;
    SecretService* service = connectedService(error);
    if (!service)
        return statusOf(error.get());
    const Search found = search(service, service_, account, SECRET_SEARCH_NONE);
    if (found.status != Status::ok && found.status != Status::notFound)
        return found.status;

    std::unique_ptr<SecretValue, ValueUnref> value(
        secret_value_new(secret.constData(), secret.size(), "text/plain"));
    GError* raw = nullptr;

    if (found.status == Status::ok) {
        auto* item = SECRET_ITEM(found.items->data);
        if (secret_item_get_locked(item))
            return Status::locked;
        if (!secret_item_set_secret_sync(item, value.get(), nullptr, &raw)) {
            error.reset(raw);
            return statusOf(error.get());
        }
        return Status::ok;
    }

    Status collectionStatus = Status::ok;
    const Object<SecretCollection> collection = defaultCollection(service, collectionStatus);
    if (collectionStatus != Status::ok)
        return collectionStatus;
    if (!collection)
        return Status::noCollection;
    if (secret_collection_get_locked(collection.get()))
        return Status::locked;

    const QByteArray serviceBytes = service_.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray label = serviceBytes + " " + accountBytes;
    const auto attributes = attributesFor(serviceBytes, accountBytes);
    Object<SecretItem> created(secret_item_create_sync(collection.get(), genericSchema(), attributes.get(),
                                                       label.constData(), value.get(),
                                                       SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
    error.reset(raw);
    if (!created)
        return error ? statusOf(error.get()) : Status::failed;
    return Status::ok;
}

SecretStore::Status SecretServiceStore::remove(const QString& account)
{
    Error error;
    SecretService* service = connectedService(error);
    if (!service)
        return statusOf(error.get());
    const Search found = search(service, service_, account, SECRET_SEARCH_ALL);
    if (found.status == Status::notFound)
        return absence(service);
    if (found.status != Status::ok)
        return found.status;
    for (GList* node = found.items.get(); node; node = node->next) {
        GError* raw = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(node->data), nullptr, &raw)) {
            error.reset(raw);
            return statusOf(error.get());
        }
    }
    return Status::ok;
}

QCoro::Task<SecretStore::Status> SecretServiceStore::unlock()
{
    // Over the bus directly: the prompt's answer comes as a signal, awaited on the main loop
    // instead of blocking it for as long as the user takes.
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage readAlias = serviceCall(QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const QDBusMessage alias = co_await bus.asyncCall(readAlias, callTimeoutMs);
    if (alias.type() == QDBusMessage::ErrorMessage)
        co_return statusOf(alias);
    const QDBusObjectPath collection = alias.arguments().value(0).value<QDBusObjectPath>();
    if (collection.path().isEmpty() || collection.path() == QLatin1String("/"))
        co_return Status::noCollection;

    QDBusMessage unlockCall = serviceCall(QStringLiteral("Unlock"));
    unlockCall << QVariant::fromValue(QList<QDBusObjectPath>{collection});
    const QDBusMessage reply = co_await bus.asyncCall(unlockCall, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return statusOf(reply);
    if (reply.arguments().size() != 2)
        co_return Status::failed;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    if (unlocked.contains(collection))
        co_return Status::ok;
    const QDBusObjectPath promptPath = reply.arguments().at(1).value<QDBusObjectPath>();
    if (promptPath.path().isEmpty() || promptPath.path() == QLatin1String("/"))
        co_return Status::locked;
    SecretServicePrompt prompt(bus, promptPath);
    co_return co_await prompt.answer() ? Status::ok : Status::locked;
}

} // namespace platform::native
