/*
 * Builds ads for tests from a name, a tagline and optional colours. Colours left unset stay
 * absent, except the accent, which has a default; the id is derived from the name, so equal names
 * give equal ids.
 */
#pragma once

#include "tallomar/core/Ad.h"

#include <optional>

struct SampleColors {
    QString accent = "#C0392B";
    std::optional<QString> background{};
    std::optional<QString> title{};
    std::optional<QString> tagline{};
};

// An ad with the fields the pills read; the others are absent.
inline tallomar::Ad sampleAd(const QString& name, const QString& tagline, const SampleColors& colors = {},
                             std::optional<QString> symbol = std::nullopt)
{
    tallomar::Ad ad;
    ad.id = "ad-" + name;
    ad.sponsorName = name;
    ad.tagline = tagline;
    ad.accentHex = colors.accent;
    ad.bgHex = colors.background;
    ad.titleHex = colors.title;
    ad.taglineHex = colors.tagline;
    ad.symbolName = std::move(symbol);
    return ad;
}
