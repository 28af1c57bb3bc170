/*
 * Reports a dying process by two routes that share one flag, so the first to start is the only one
 * to write. refresh() prepares the report's JSON in advance, cut in two around the signal's name;
 * onSignal joins the pieces with plain system calls. onTerminate builds its report on the spot
 * from the context callback, the current exception and the stack. Both then pass control to
 * whatever was installed before. The static state exists because signal and terminate handlers
 * receive no object.
 */
#include "platform/native/CrashHandler.h"

#include "platform/AtomicWrite.h"
#include "platform/native/CapturedStack.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace platform::native {
namespace {

// previousActions is indexed in parallel with this list, and signalName() needs a case for each
// entry.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
    }
}

// Two slots, so that a signal arriving while one is rewritten reads the other whole.
struct Preformatted {
    // The JSON before the signal's name goes in head and the JSON after it in tail; neither is
    // null-terminated, so the lengths govern.
    char head[16384];
    std::size_t headLength = 0;
    char tail[1024];
    std::size_t tailLength = 0;
};

Preformatted slots[2];
// -1 means no report is ready, and onSignal then writes nothing.
std::atomic<int> activeSlot{-1};
char crashPath[4096];
// Where the signal path writes before it renames: a full disk leaves no torn report.
char partialPath[4096 + 16];
// Synced after the rename, so that the report's name survives a power cut.
char reportFolder[4096];
std::atomic<CrashHandler*> installed{nullptr};
// Shared by both routes: the abort() that ends onTerminate raises SIGABRT, and without this flag
// onSignal would replace the fuller report with the preformatted one.
volatile std::sig_atomic_t reportWritten = 0;
struct sigaction previousActions[std::size(fatalSignals)];
std::terminate_handler previousTerminate = nullptr;
// After a stack overflow the normal stack has no room left to run a handler on.
char alternateStack[64 * 1024];

bool writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= std::size_t(written);
    }
    return true;
}

const char placeholder[] = "@@signal@@";

} // namespace

CrashHandler::CrashHandler(QString reportPath, std::function<ErrorEvent(bool crashing)> context)
    : context_(std::move(context)), reportPath_(std::move(reportPath))
{
    CrashHandler* expected = nullptr;
    // A second handler stays inert: refresh() and the destructor compare installed with this and
    // return.
    if (!installed.compare_exchange_strong(expected, this)) {
        qWarning("error reports: a crash handler is already installed");
        return;
    }
    const QByteArray path = QFile::encodeName(reportPath_);
    // An equal length is refused too, since the terminating null needs the last byte. The 16 spare
    // bytes of partialPath hold ".partial" and its null.
    if (std::size_t(path.size()) >= sizeof crashPath) {
        installed = nullptr;
        qWarning("error reports: the crash report path is too long; crashes go unreported");
        return;
    }
    std::memcpy(crashPath, path.constData(), std::size_t(path.size()) + 1);
    std::memcpy(partialPath, path.constData(), std::size_t(path.size()));
    std::memcpy(partialPath + path.size(), ".partial", sizeof ".partial");
    const QByteArray folder = QFile::encodeName(QFileInfo(reportPath_).absolutePath());
    // A folder too long to name leaves the report unsynced, not unwritten.
    if (std::size_t(folder.size()) < sizeof reportFolder)
        std::memcpy(reportFolder, folder.constData(), std::size_t(folder.size()) + 1);
    else
        reportFolder[0] = '\0';
    reportWritten = 0;
    // Fills a slot before any signal is hooked, so that the first crash already finds a report.
    refresh();

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &CrashHandler::onSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);
    previousTerminate = std::set_terminate(&CrashHandler::onTerminate);
}

CrashHandler::~CrashHandler()
{
    if (installed != this)
        return;
    // The hooks come off before the slot and the pointer are cleared, since the handlers rely on
    // both.
    std::set_terminate(previousTerminate);
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i)
        sigaction(fatalSignals[i], &previousActions[i], nullptr);
    activeSlot = -1;
    installed = nullptr;
}

void CrashHandler::refresh()
{
    if (installed != this)
        return;
    ErrorEvent event = context_(false);
    event.level = "fatal";
    event.timestamp = QDateTime(); // the file's time stands for it
    event.breadcrumbs.clear();
    ErrorEvent::Exception exception;
    exception.type = placeholder;
    exception.value = QString("Fatal signal");
    exception.mechanism = "signal";
    event.exceptions = {exception};
    const std::string text = event.toJson().dump();
    // The text is cut around the placeholder: found at offset 900, head takes bytes 0 to 899 and
    // tail starts at 910.
    const std::size_t at = text.find(placeholder);
    const std::size_t tailAt = at + std::strlen(placeholder);
    // Picks the slot not in use: 0 gives 1, while 1 or the initial -1 gives 0.
    const int next = activeSlot == 0 ? 1 : 0;
    Preformatted& slot = slots[next];
    if (at == std::string::npos || at >= sizeof slot.head || text.size() - tailAt >= sizeof slot.tail) {
        qWarning("error reports: the crash context is too large; keeping the previous one");
        return;
    }
    std::memcpy(slot.head, text.data(), at);
    slot.headLength = at;
    std::memcpy(slot.tail, text.data() + tailAt, text.size() - tailAt);
    slot.tailLength = text.size() - tailAt;
    // Switched only once both parts and their lengths are in place, so a signal before this line
    // still reads the previous report.
    activeSlot = next;
}

void CrashHandler::onSignal(int signal)
{
    const int slotIndex = activeSlot;
    if (!reportWritten && slotIndex >= 0) {
        // Set before the file is touched, so a different fatal signal during the writing goes
        // straight to the re-raise below.
        reportWritten = 1;
        const int fd = ::open(partialPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const Preformatted& slot = slots[slotIndex];
            const char* name = signalName(signal);
            // The data is synced before the rename, so the final name never stands for contents
            // still unwritten.
            const bool whole = writeAll(fd, slot.head, slot.headLength) && writeAll(fd, name, std::strlen(name))
                && writeAll(fd, slot.tail, slot.tailLength) && ::fsync(fd) == 0;
            ::close(fd);
            if (!whole || ::rename(partialPath, crashPath) != 0) {
                ::unlink(partialPath);
            } else if (const int folderFd = ::open(reportFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0) {
                ::fsync(folderFd);
                ::close(folderFd);
            }
        }
    }
    // The earlier action goes back first. The signal is blocked while its handler runs, so the
    // raise below takes effect on return and reaches that action, by default ending the process.
    for (std::size_t i = 0; i < std::size(fatalSignals); ++i) {
        if (fatalSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    }
    raise(signal);
}

void CrashHandler::onTerminate()
{
    CrashHandler* self = installed;
    if (self && !reportWritten) {
        reportWritten = 1;
        ErrorEvent event = self->context_(true);
        event.level = "fatal";
        ErrorEvent::Exception exception;
        exception.mechanism = "uncaught exception";
        // Null when terminate was reached without a throw, for instance by destroying a joinable
        // thread.
        if (const std::exception_ptr current = std::current_exception()) {
            // The runtime knows the type even of exceptions outside std::exception: throw 42
            // reports type "int" with no value.
            const std::type_info* type = abi::__cxa_current_exception_type();
            exception.type = type ? demangledName(type->name()) : QString("exception");
            try {
                // Rethrowing is the way to reach what(); both catches keep the exception inside
                // this handler.
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                exception.value = QString::fromUtf8(error.what());
            } catch (...) {
            }
        } else {
            exception.type = "std::terminate";
            exception.value = QString("terminate called without an active exception");
        }
        const CapturedStack stack = CapturedStack::ofCurrentThread();
        exception.stackTrace = stack.trace;
        event.debugImages = stack.images;
        event.exceptions = {exception};
        writeAtomically(self->reportPath_, event.toJson().dump());
    }
    if (previousTerminate)
        previousTerminate();
    // A terminate handler must not return, so this covers a missing previous handler or one that
    // comes back.
    std::abort();
}

} // namespace platform::native
