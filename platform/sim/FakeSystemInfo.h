/*
 * Answers system-information queries straight from public fields, whose defaults describe one
 * laptop. The fields are independent of each other, so a test that changes one must also change
 * those that should agree with it.
 */
#pragma once

#include "platform/SystemInfo.h"

namespace platform::sim {

// A scripted machine: set the fields, read them back through the interface. Counts the
// marketing-name lookups, the one source that is slow on a real machine.
class FakeSystemInfo final : public SystemInfo {
public:
    std::optional<QString> modelValue = QString("MacBookPro18,3");
    std::optional<QString> marketingNameValue = QString("MacBook Pro");
    std::optional<QString> chipValue = QString("Apple M1 Pro");
    // 16 GiB in bytes, 17179869184; the cast comes before the shift because the result does not
    // fit a 32-bit int.
    quint64 physicalMemoryValue = quint64(16) << 30;
    OSVersion osVersionValue{14, 5, 0};
    bool virtualMachine = false;
    // Not derived from `osVersionValue`: raising the version there leaves this answer false.
    bool macOS26 = false;
    // The same numbers as the width, height, scale and default notch height of
    // SimDisplays::builtIn14Inch, yet a separate copy: rearranging the displays does not change
    // it.
    std::optional<Screen> mainScreenValue = Screen{1512, 982, 2, 32};
    QString localeValue = "es_ES";
    QStringList preferredLanguagesValue{"es-ES", "en-US"};
    QString timeZoneValue = "Europe/Madrid";

    std::optional<QString> model() const override { return modelValue; }
    std::optional<QString> marketingName() const override
    {
        ++marketingNameCalls;
        return marketingNameValue;
    }
    std::optional<QString> chip() const override { return chipValue; }
    quint64 physicalMemoryBytes() const override { return physicalMemoryValue; }
    OSVersion osVersion() const override { return osVersionValue; }
    bool isMacOS26() const override { return macOS26; }
    bool isVirtualMachine() const override { return virtualMachine; }
    std::optional<Screen> mainScreen() const override { return mainScreenValue; }
    QString localeIdentifier() const override { return localeValue; }
    QStringList preferredLanguages() const override { return preferredLanguagesValue; }
    QString timeZoneIdentifier() const override { return timeZoneValue; }

    mutable int marketingNameCalls = 0;
};

} // namespace platform::sim
