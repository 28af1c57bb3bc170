// The user's defaults file as any process may have left it: reading never fails, and a change
// always lands, keeping aside what could not be read.
#include "FuzzInput.h"

#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath("defaults.json");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(fuzzInput(data, size));
    }
    {
        platform::Defaults defaults(path);
        for (const QString& key : defaults.keys())
            defaults.value(key);
        FUZZ_CHECK(defaults.set("fuzz", qint64(1)));
        FUZZ_CHECK(platform::Defaults(path).integer("fuzz") == 1);
        FUZZ_CHECK(defaults.remove("fuzz"));
    }
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());
    return 0;
}
