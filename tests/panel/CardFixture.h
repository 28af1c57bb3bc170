#pragma once

#include "ui/Host.h"
#include "ui/Layout.h"

#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"

#include "menubar/PixelSamples.h"

#include <QImage>
#include <QTest>
#include <ostream>
#include <gtest/gtest.h>

// A card in a host under fake time, to be clicked and drawn as the dropdown would.
struct CardFixture : ::testing::Test {
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeReduceMotion reduceMotion;
    ui::Host host{clock, scheduler, reduceMotion};

    void show(ui::Host::Body body)
    {
        host.setBody(std::move(body));
        host.resize(host.sizeHint());
        host.show();
        QCoreApplication::sendPostedEvents();
    }
    // Time passes and the frames it asked for are drawn.
    void advance(double seconds)
    {
        clock.advance(seconds);
        scheduler.runDue();
        QCoreApplication::sendPostedEvents();
    }
    void click(QPointF point) { QTest::mouseClick(&host, Qt::LeftButton, {}, point.toPoint()); }
    // The tree as laid out last, painted at `scale` pixels per point.
    QImage picture(double scale = 2) const
    {
        QImage image((QSizeF(host.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        host.placed().paint(painter);
        return image;
    }
};

// `over` at its opacity on an opaque `under`.
inline QColor composed(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)), float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

inline void PrintTo(const QRectF& rect, std::ostream* out)
{
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " × " << rect.height() << ")";
}
