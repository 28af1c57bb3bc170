#pragma once

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>

// The colour at a point given in points of an image rendered at its device pixel ratio.
inline QColor colorAt(const QImage& image, double x, double y)
{
    const double scale = image.devicePixelRatio();
    return image.pixelColor(int(x * scale), int(y * scale));
}

// Equal within a few steps of each channel, as antialiasing and premultiplying leave them.
inline ::testing::AssertionResult closeColors(const QColor& actual, const QColor& expected, int tolerance = 6)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}
