// Appends the path of every program this process starts to the file named by
// TALLOMAR_EXEC_RECORD, then starts it as asked. It runs between fork and exec, so it uses
// only calls that are safe there: no allocation, no locks, no stdio.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t pathCapacity = 4096;
constexpr size_t argumentCapacity = 4096;

// Kept off the stack: a start may run on a stack of a single page (a death test's child).
// Static TLS, since the library is preloaded: each thread has its own, with no allocation.
struct Scratch {
    char folder[pathCapacity];
    char path[pathCapacity];
    char line[pathCapacity + 1];
    char workingFolder[pathCapacity];
    char* argv[argumentCapacity];
};
__attribute__((tls_model("initial-exec"))) thread_local Scratch scratch;

// Copies the pieces one after the other into `into`; false when they do not fit.
bool join(char* into, std::initializer_list<const char*> pieces)
{
    size_t length = 0;
    for (const char* piece : pieces) {
        const size_t pieceLength = std::strlen(piece);
        if (length + pieceLength >= pathCapacity)
            return false;
        std::memcpy(into + length, piece, pieceLength);
        length += pieceLength;
    }
    into[length] = '\0';
    return true;
}

// The file a PATH search would run; the name itself when none is found, since the start then fails.
void searchPath(const char* name, char* found)
{
    const char* searchList = std::getenv("PATH");
    if (!searchList || !*searchList)
        searchList = "/bin:/usr/bin";
    char* folder = scratch.folder;
    while (*searchList) {
        const char* end = std::strchr(searchList, ':');
        const size_t length = end ? size_t(end - searchList) : std::strlen(searchList);
        if (length > 0 && length < pathCapacity) {
            std::memcpy(folder, searchList, length);
            folder[length] = '\0';
            if (join(found, {folder, "/", name}) && access(found, X_OK) == 0)
                return;
        }
        searchList += length + (end ? 1 : 0);
    }
    join(found, {name});
}

void record(const char* program, bool searched)
{
    const char* recordPath = std::getenv("TALLOMAR_EXEC_RECORD");
    if (!recordPath || !program || !*program)
        return;
    const int savedErrno = errno;
    char* path = scratch.path;
    char* line = scratch.line;
    char* workingFolder = scratch.workingFolder;
    if (std::strchr(program, '/') == nullptr && searched)
        searchPath(program, path);
    else if (program[0] != '/' && getcwd(workingFolder, pathCapacity))
        join(path, {workingFolder, "/", program});
    else
        join(path, {program});
    // A start that fails, as a search through PATH makes many, runs nothing.
    if (access(path, X_OK) == 0 && join(line, {path, "\n"})) {
        const int file = open(recordPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0) {
            [[maybe_unused]] const ssize_t written = write(file, line, std::strlen(line));
            close(file);
        }
    }
    errno = savedErrno;
}

using Execve = int (*)(const char*, char* const[], char* const[]);
using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                      char* const[], char* const[]);

// Looked up once at load: a lookup between fork and exec could wait on a lock another thread
// held at the fork.
Execve realExecve;
Execve realExecvpe;
Spawn realSpawn;
Spawn realSpawnp;

__attribute__((constructor)) void findRealFunctions()
{
    realExecve = reinterpret_cast<Execve>(dlsym(RTLD_NEXT, "execve"));
    realExecvpe = reinterpret_cast<Execve>(dlsym(RTLD_NEXT, "execvpe"));
    realSpawn = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawn"));
    realSpawnp = reinterpret_cast<Spawn>(dlsym(RTLD_NEXT, "posix_spawnp"));
}

// Gathers an execl-style list, ended by a null pointer, into `argv`; false when it is too long.
bool gather(const char* first, va_list* arguments, char* argv[argumentCapacity])
{
    argv[0] = const_cast<char*>(first);
    for (size_t index = 1; argv[index - 1]; ++index) {
        if (index == argumentCapacity)
            return false;
        argv[index] = va_arg(*arguments, char*);
    }
    return true;
}

int tooLong()
{
    errno = E2BIG;
    return -1;
}

} // namespace

extern "C" {

int execve(const char* path, char* const argv[], char* const envp[])
{
    record(path, false);
    return realExecve(path, argv, envp);
}

int execv(const char* path, char* const argv[])
{
    record(path, false);
    return realExecve(path, argv, environ);
}

int execvpe(const char* file, char* const argv[], char* const envp[])
{
    record(file, true);
    return realExecvpe(file, argv, envp);
}

int execvp(const char* file, char* const argv[])
{
    record(file, true);
    return realExecvpe(file, argv, environ);
}

int execl(const char* path, const char* first, ...)
{
    va_list arguments;
    va_start(arguments, first);
    char** argv = scratch.argv;
    const bool gathered = gather(first, &arguments, argv);
    va_end(arguments);
    return gathered ? execv(path, argv) : tooLong();
}

int execlp(const char* file, const char* first, ...)
{
    va_list arguments;
    va_start(arguments, first);
    char** argv = scratch.argv;
    const bool gathered = gather(first, &arguments, argv);
    va_end(arguments);
    return gathered ? execvp(file, argv) : tooLong();
}

int execle(const char* path, const char* first, ...)
{
    va_list arguments;
    va_start(arguments, first);
    char** argv = scratch.argv;
    const bool gathered = gather(first, &arguments, argv);
    char* const* envp = gathered ? va_arg(arguments, char* const*) : nullptr;
    va_end(arguments);
    return gathered ? execve(path, argv, envp) : tooLong();
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    record(path, false);
    return realSpawn(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    record(file, true);
    return realSpawnp(pid, file, actions, attributes, argv, envp);
}
}
