#pragma once

#include "tallomar/menubar/model/PresentationInputs.h"

#include <QTimeZone>

// Inputs of a signed-in, onboarded Mac whose pill settled in place while an ad runs.
namespace presentation_fixtures {

inline tallomar::Ad sampleAd()
{
    tallomar::Ad ad;
    ad.id = "ad-7";
    ad.sponsorName = "Café Luna";
    ad.tagline = "Tostado cada mañana";
    ad.clickURL = QUrl("https://example.org/luna");
    ad.accentHex = "#A766E8";
    return ad;
}

inline tallomar::PresentationInputs running()
{
    tallomar::PresentationInputs in;
    in.signedIn = true;
    in.placement = tallomar::PillPlacement::normal;
    in.bar = tallomar::BarState::sponsor(sampleAd(), 0.4);
    return in;
}

inline const QTimeZone madrid{"Europe/Madrid"};

// 13:05 in Madrid.
inline QDateTime afternoon() { return QDateTime(QDate(2026, 3, 2), QTime(13, 5), madrid); }

} // namespace presentation_fixtures
