#pragma once

#include <QFile>
#include <QString>
#include <QTest>
#include <optional>

namespace testsupport {

// A program that notes the arguments it was started with, to show how a starter starts one.
class ArgumentsProbe {
public:
    explicit ArgumentsProbe(const QString& folder) : program_(folder + "/probe"), notes_(folder + "/probe-arguments")
    {
        QFile script(program_);
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\necho \"$@\" > '" + QFile::encodeName(notes_) + ".part' && mv '" +
                         QFile::encodeName(notes_) + ".part' '" + QFile::encodeName(notes_) + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QString& program() const { return program_; }

    // The arguments, as one line separated by blanks, once it ran; nothing when it did not.
    std::optional<QString> arguments() const
    {
        QFile notes(notes_);
        if (!QTest::qWaitFor([&] { return notes.exists(); }, 10000) || !notes.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(notes.readAll()).trimmed();
    }

private:
    QString program_;
    QString notes_;
};

} // namespace testsupport
