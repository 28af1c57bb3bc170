#pragma once

#include "platform/LoginItem.h"

namespace platform {
class Environment;
}

namespace platform::native {

// A desktop entry in $XDG_CONFIG_HOME/autostart that starts `program`. An entry of that name
// that starts something else is not ours to report as enabled; registering replaces it.
// Following the program rewrites only an enabled entry in the form registering writes, that
// starts a program of the same file name from another folder, and only once that program has
// gone from there (moved or replaced): a copy that still stands where the entry starts it keeps it.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `name` names the entry and its file (name.desktop).
    XdgAutostartLoginItem(const Environment& environment, QString program, QString name);

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    std::optional<QString> followProgram() override;

    QString path() const { return path_; }

private:
    QString program_;
    QString name_;
    QString path_;
};

} // namespace platform::native
