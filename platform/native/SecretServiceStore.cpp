/*
 * Keeps secrets in the desktop's keyring and turns what libsecret or the bus reports into one
 * small set of statuses. Reads, writes and removals become jobs with their own copies of the
 * arguments; one worker thread runs them in order, each blocking in libsecret, and the result
 * returns through a future that a timer on the caller's side may settle first. Unlocking takes
 * another path: it talks to the service over QtDBus without the worker, since it may wait on the
 * user. A job finds items by attributes first, and consults the default collection only when
 * nothing matched.
 */
#include "platform/native/SecretServiceStore.h"

#include "platform/native/SecretServicePrompt.h"

#include <QCoroDBusPendingCall>
#include <QCoroFuture>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPromise>
#include <QTimer>
#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace platform::native {

namespace {

// A stuck daemon must not hold the caller for the bus's default 25 seconds.
constexpr int callTimeoutMs = 5000;
// How long a caller waits for one store call, however many bus calls it takes (the first one
// also connects to the bus, which may mean launching one).
constexpr std::chrono::milliseconds answerBound{5000};

// SECRET_SCHEMA_DONT_MATCH_NAME makes lookups compare the attributes alone, so an item saved under
// another schema name is still found. The entry with the null name ends the attribute list.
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

// unique_ptr skips its deleter on null, so an Error holding no error is fine to destroy or reset.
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

// Frees the nodes and drops the reference on each item, so an item pointer taken from the list is
// good only while the list lives.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

// A null error matches none of the tests and gives failed, so callers may pass on whatever a
// failed call left behind.
SecretStore::Status statusOf(const GError* error)
{
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return SecretStore::Status::locked;
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)
        || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED))
        return SecretStore::Status::denied;
    // One and the same silence has several codes: GIO reports its own expired wait, while the bus
    // has three error names for it.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY))
        return SecretStore::Status::timedOut;
    return SecretStore::Status::failed;
}

// The counterpart for replies that unlock() gets through QtDBus; the reply must be an error
// message. The locked error is matched by name because QDBusError has no type for it and the
// switch would make it failed.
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
    // GLib wants the error pointer null on entry; on failure the caller owns what is put there,
    // hence the hand-over to `error` right after the call.
    GError* raw = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
    error.reset(raw);
    if (!service)
        return nullptr;
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service), callTimeoutMs);
    // The singleton stays alive inside libsecret; drop the reference this call added.
    g_object_unref(service);
    // Borrowed: callers must not unref it.
    return service;
}

std::unique_ptr<GHashTable, HashUnref> attributesFor(const QByteArray& service, const QByteArray& account)
{
    // Hashing and comparing go by the text, not the pointer. No free functions are given, so
    // dropping the table leaves keys and values alone.
    std::unique_ptr<GHashTable, HashUnref> attributes(g_hash_table_new(g_str_hash, g_str_equal));
    // The table borrows the strings; the callers keep them alive for the call.
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(service.constData()));
    g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(account.constData()));
    return attributes;
}

// With ok the list has at least one item, so callers may take its first node unchecked; with any
// other status it is empty.
struct Search {
    SecretStore::Status status = SecretStore::Status::failed;
    ItemList items;
};

// Without SECRET_SEARCH_ALL in `flags` libsecret gives back one match at most. No caller passes
// SECRET_SEARCH_UNLOCK, so a locked item is reported as locked rather than opened by the search.
Search search(SecretService* service, const QString& serviceName, const QString& account, int flags)
{
    // Named locals, because the table points into these buffers until the search returns.
    const QByteArray serviceBytes = serviceName.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const auto attributes = attributesFor(serviceBytes, accountBytes);
    GError* raw = nullptr;
    GList* found = secret_service_search_sync(service, genericSchema(), attributes.get(),
                                              static_cast<SecretSearchFlags>(flags), nullptr, &raw);
    Error error(raw);
    if (error)
        return {statusOf(error.get()), nullptr};
    // An empty GList is a null pointer, so null without an error means that nothing matched.
    return {found ? SecretStore::Status::ok : SecretStore::Status::notFound, ItemList(found)};
}

// The collection new items go to; none, with ok, when the service has no default collection.
Object<SecretCollection> defaultCollection(SecretService* service, SecretStore::Status& status)
{
    GError* raw = nullptr;
    Object<SecretCollection> collection(
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
    Error error(raw);
    // Null has two meanings, and only the status tells them apart: with ok there is no default
    // collection, otherwise asking for it failed.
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

// The one thread that makes the store's libsecret calls, in the order they were asked for. It
// is never joined: a call stuck in a keyring that does not answer must hold up neither its
// caller nor the end of the process, which may come while it is still blocked.
class SecretServiceStore::Worker {
public:
    static std::shared_ptr<Worker> start()
    {
        // The thread's lambda holds a reference of its own, so the queue and mutex outlive the
        // store until run() returns.
        auto worker = std::make_shared<Worker>();
        std::thread thread([worker] { worker->run(); });
        // Must come before detach(), after which the handle no longer names the thread. Linux
        // takes 15 characters at most; this name has 14.
        pthread_setname_np(thread.native_handle(), "secret-service");
        thread.detach();
        return worker;
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // The thread ends once what was posted has run.
    void stop()
    {
        {
            // Set under the mutex, or the worker could test its condition, miss the flag and then
            // sleep through the notification.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
    }

private:
    // Holds the mutex except while a job runs, so post() does not wait for a blocked keyring call.
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Stopping counts only once the queue is empty: with two jobs queued when stop() is
            // called, both run, and the third pass returns.
            if (jobs_.empty())
                return;
            // Taken out of the queue before unlocking, since post() may change the deque while the
            // job runs.
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    // Guards both jobs_ and stopping_.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
};

// The answer of `call`, made on the worker, or `late` once the bound has passed, whichever
// comes first; the other is dropped. Only values cross the threads.
template <typename Answer>
QFuture<Answer> SecretServiceStore::answered(std::function<Answer()> call, Answer late)
{
    // Shared by the job and the timer. QPromise cannot be copied but a std::function's target must
    // be, so the closures copy a pointer to it instead.
    struct Pending {
        std::mutex mutex;
        QPromise<Answer> promise;
    };
    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    // The test and the result share one lock; otherwise both threads could find the promise
    // unfinished and each add an answer.
    const auto settle = [pending](Answer answer) {
        std::lock_guard lock(pending->mutex);
        if (pending->promise.future().isFinished())
            return;
        pending->promise.addResult(std::move(answer));
        pending->promise.finish();
    };
    // call() is evaluated before settle() takes the mutex, so a stuck call does not keep the timer
    // from answering.
    worker_->post([call = std::move(call), settle] { settle(call()); });
    // Time spent in the queue counts too: a job posted 1 s into a 7 s call is answered `late` at 6
    // s, before it has begun. It is not cancelled and still runs afterwards, so a write reported
    // as timedOut may yet take effect. The timer needs an event loop in the calling thread.
    QTimer::singleShot(answerBound, [settle, late = std::move(late)] { settle(late); });
    return pending->promise.future();
}

namespace {

using Status = SecretStore::Status;

SecretStore::ReadResult readNow(const QString& serviceName, const QString& account)
{
    Error error;
    SecretService* service = connectedService(error);
    if (!service)
        return {statusOf(error.get()), {}};
    const Search found = search(service, serviceName, account, SECRET_SEARCH_LOAD_SECRETS);
    if (found.status == Status::notFound)
        return {absence(service), {}};
    if (found.status != Status::ok)
        return {found.status, {}};

    // Borrowed from `found`, which has to stay alive as long as the item is used.
    auto* item = SECRET_ITEM(found.items->data);
    if (secret_item_get_locked(item))
        return {Status::locked, {}};
    std::unique_ptr<SecretValue, ValueUnref> value(secret_item_get_secret(item));
    // The search may return an unlocked item without its secret; it is then loaded by a call of
    // its own.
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
    // The length is taken along because a secret may contain zero bytes. QByteArray copies them,
    // as `value` is released on return.
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    return {Status::ok, QByteArray(bytes, static_cast<qsizetype>(length))};
}

// Changes the matching item in place, whichever collection holds it; only when there is none does
// it create one in the default collection. So notFound is no failure here.
Status writeNow(const QString& serviceName, const QString& account, const QByteArray& secret)
{
    Error error;
    SecretService* service = connectedService(error);
    if (!service)
        return statusOf(error.get());
    const Search found = search(service, serviceName, account, SECRET_SEARCH_NONE);
    if (found.status != Status::ok && found.status != Status::notFound)
        return found.status;

    // Passing the size keeps zero bytes in the secret.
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

    // The label is only what keyring programs display: service "mail" and account "ana" give "mail
    // ana". Lookups go by the attributes.
    const QByteArray serviceBytes = serviceName.toUtf8();
    const QByteArray accountBytes = account.toUtf8();
    const QByteArray label = serviceBytes + " " + accountBytes;
    const auto attributes = attributesFor(serviceBytes, accountBytes);
    // SECRET_ITEM_CREATE_REPLACE overwrites an item with the same attributes, so one that appeared
    // since the search is not doubled.
    Object<SecretItem> created(secret_item_create_sync(collection.get(), genericSchema(), attributes.get(),
                                                       label.constData(), value.get(),
                                                       SECRET_ITEM_CREATE_REPLACE, nullptr, &raw));
    error.reset(raw);
    if (!created)
        return error ? statusOf(error.get()) : Status::failed;
    return Status::ok;
}

// Asks for every match, since one left behind would turn up in the next read.
Status removeNow(const QString& serviceName, const QString& account)
{
    Error error;
    SecretService* service = connectedService(error);
    if (!service)
        return statusOf(error.get());
    const Search found = search(service, serviceName, account, SECRET_SEARCH_ALL);
    if (found.status == Status::notFound)
        return absence(service);
    if (found.status != Status::ok)
        return found.status;
    // Stops at the first failure without undoing anything: if the second of three fails, the first
    // is gone, the third remains and the second's status is returned.
    for (GList* node = found.items.get(); node; node = node->next) {
        GError* raw = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(node->data), nullptr, &raw)) {
            error.reset(raw);
            return statusOf(error.get());
        }
    }
    return Status::ok;
}

} // namespace

SecretServiceStore::SecretServiceStore(QString service) : service_(std::move(service)), worker_(Worker::start()) {}

SecretServiceStore::~SecretServiceStore()
{
    // Does not wait. Jobs already posted still run, which they can because they hold copies and
    // never the store itself.
    worker_->stop();
}

// Nothing but the awaited future crosses a co_await: the compiler mishandles temporaries there.
QCoro::Task<SecretStore::ReadResult> SecretServiceStore::read(const QString& account)
{
    const ReadResult late{Status::timedOut, {}};
    // The lambda copies the service name and account, as the job may run after the caller was
    // answered or the store destroyed.
    const QFuture<ReadResult> answer =
        answered<ReadResult>([service = service_, account] { return readNow(service, account); }, late);
    co_return co_await answer;
}

QCoro::Task<SecretStore::Status> SecretServiceStore::write(const QString& account, const QByteArray& secret)
{
    const QFuture<Status> answer = answered<Status>(
        [service = service_, account, secret] { return writeNow(service, account, secret); }, Status::timedOut);
    co_return co_await answer;
}

QCoro::Task<SecretStore::Status> SecretServiceStore::remove(const QString& account)
{
    const QFuture<Status> answer =
        answered<Status>([service = service_, account] { return removeNow(service, account); }, Status::timedOut);
    co_return co_await answer;
}

// Does not queue behind the worker, so it may overlap a read or write in progress.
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
    // value(0) on a reply without arguments gives an empty variant and thus an empty path, which
    // ends as noCollection below. The service itself answers "/" when the alias names nothing.
    const QDBusObjectPath collection = alias.arguments().value(0).value<QDBusObjectPath>();
    if (collection.path().isEmpty() || collection.path() == QLatin1String("/"))
        co_return Status::noCollection;

    QDBusMessage unlockCall = serviceCall(QStringLiteral("Unlock"));
    // Wrapped as a typed list so that it is sent as an array of object paths, which the method
    // expects.
    unlockCall << QVariant::fromValue(QList<QDBusObjectPath>{collection});
    const QDBusMessage reply = co_await bus.asyncCall(unlockCall, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        co_return statusOf(reply);
    // Expected are the objects unlocked at once and the path of a prompt; at() below relies on
    // both being there.
    if (reply.arguments().size() != 2)
        co_return Status::failed;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    if (unlocked.contains(collection))
        co_return Status::ok;
    // "/" stands for no prompt. With the collection not unlocked either, nothing is left to ask,
    // so it stays locked.
    const QDBusObjectPath promptPath = reply.arguments().at(1).value<QDBusObjectPath>();
    if (promptPath.path().isEmpty() || promptPath.path() == QLatin1String("/"))
        co_return Status::locked;
    // Subscribes to the prompt's signal on construction, before answer() shows it, so a quick
    // answer is not missed. It lives in the coroutine's frame throughout the wait, which has no
    // time limit once the prompt is shown.
    SecretServicePrompt prompt(bus, promptPath);
    // co_await binds tighter than the conditional, so the awaited bool picks the status: a
    // dismissed prompt gives locked.
    co_return co_await prompt.answer() ? Status::ok : Status::locked;
}

} // namespace platform::native
