#pragma once

#include "ui/Layout.h"
#include "ui/Node.h"
#include "ui/Placed.h"

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QRectF>
#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace testing_support {

// A text of a laid-out tree: where it stands and the size it takes on one line, unwrapped and
// uncut, so that a check can tell a text that fits its line from one wrapped, cut or shrunk.
struct PlacedText {
    QString text;
    QRectF rect;
    QSizeF natural;
};

inline ::testing::AssertionResult placedAs(const PlacedText& entry, bool held)
{
    if (held)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << entry.text.toStdString() << "\" placed " << entry.rect.width() << " × "
                                         << entry.rect.height() << ", " << entry.natural.width() << " × "
                                         << entry.natural.height() << " on one line";
}

// Not wrapped onto a second line.
inline ::testing::AssertionResult unwrapped(const PlacedText& entry)
{
    return placedAs(entry, entry.rect.height() <= entry.natural.height() + 0.01);
}

// Wrapped onto more lines or on one line at its full width: not cut short or shrunk.
inline ::testing::AssertionResult uncut(const PlacedText& entry)
{
    return placedAs(entry, entry.rect.height() > entry.natural.height() + 0.01 || entry.rect.width() >= entry.natural.width() - 0.01);
}

// On one line at its full width: neither wrapped, cut nor shrunk.
inline ::testing::AssertionResult wholeOnOneLine(const PlacedText& entry)
{
    return placedAs(entry, entry.rect.height() <= entry.natural.height() + 0.01 && entry.rect.width() >= entry.natural.width() - 0.01);
}

inline void collectPlacedTexts(const ui::Placed& placed, ui::Layout& layout, std::vector<PlacedText>& out)
{
    if (placed.node && !placed.node->spokenText().isEmpty())
        out.push_back({placed.node->spokenText(), placed.rect, placed.node->size(ui::Proposal::ideal(), layout)});
    for (const ui::Placed& child : placed.children)
        collectPlacedTexts(child, layout, out);
}

// The texts of a laid-out tree in painting order.
inline std::vector<PlacedText> placedTexts(const ui::Placed& root)
{
    ui::Layout layout;
    std::vector<PlacedText> out;
    collectPlacedTexts(root, layout, out);
    return out;
}

// Each text stands wholly inside `bounds`: none runs out of its sheet to be cut by its edge.
inline ::testing::AssertionResult textsInside(const std::vector<PlacedText>& texts, const QRectF& bounds)
{
    const QRectF slack = bounds.adjusted(-0.01, -0.01, 0.01, 0.01);
    for (const PlacedText& entry : texts) {
        if (!slack.contains(entry.rect))
            return ::testing::AssertionFailure()
                   << '"' << entry.text.toStdString() << "\" at (" << entry.rect.x() << ", " << entry.rect.y() << ", "
                   << entry.rect.width() << " × " << entry.rect.height() << ") runs out of (" << bounds.x() << ", "
                   << bounds.y() << ", " << bounds.width() << " × " << bounds.height() << ")";
    }
    return ::testing::AssertionSuccess();
}

// The text stands in `box` as a frame of the box's height holds it: at the box's left edge,
// centred across its height (a taller text reaches past it evenly), no wider than the box.
inline ::testing::AssertionResult heldIn(const PlacedText& entry, const QRectF& box)
{
    if (std::abs(entry.rect.left() - box.left()) <= 0.01 && std::abs(entry.rect.center().y() - box.center().y()) <= 0.01
        && entry.rect.right() <= box.right() + 0.01)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << entry.text.toStdString() << "\" at (" << entry.rect.x() << ", "
                                         << entry.rect.y() << ", " << entry.rect.width() << " × " << entry.rect.height()
                                         << ") is not held in (" << box.x() << ", " << box.y() << ", " << box.width()
                                         << " × " << box.height() << ")";
}

// The text with this content, failing the test when there is none.
inline PlacedText textIn(const std::vector<PlacedText>& texts, const QString& content)
{
    for (const PlacedText& entry : texts)
        if (entry.text == content)
            return entry;
    ADD_FAILURE() << "no text \"" << content.toStdString() << '"';
    return {};
}

// A view laid out at its ideal size, placed, its texts and its picture at scale 2.
struct DrawnView {
    ui::View view; // the placed tree points into it
    ui::Placed placed;
    std::vector<PlacedText> texts;
    QImage picture;

    explicit DrawnView(ui::View drawn) : view(std::move(drawn))
    {
        ui::Layout layout;
        const QSizeF size = layout.size(view, ui::Proposal::ideal());
        placed = layout.place(view, QRectF(QPointF(), size));
        texts = placedTexts(placed);
        picture = ui::render(view, size, 2);
    }
};

// A sheet to be looked at, written only when scripts/render asks for the sheets (it names the
// folder); the suites themselves check what the sheets show and write nothing.
inline void keepSheet(const QImage& picture, const QString& name)
{
    const QByteArray folder = qgetenv("TALLOMAR_RENDER_FOLDER");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QString path = QDir(QString::fromLocal8Bit(folder)).filePath(name);
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
}

} // namespace testing_support
