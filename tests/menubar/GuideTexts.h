/*
 * Walks a placed node tree depth first, parent before children, and returns every non-empty spoken
 * text, either with its rectangle or as plain strings.
 */
#pragma once

#include "ui/Node.h"
#include "ui/Placed.h"

#include <QString>
#include <QStringList>

// The texts of a laid-out tree in painting order, with where each stands.
struct GuideText {
    QString text;
    QRectF rect;
};

inline void collectTexts(const ui::Placed& placed, std::vector<GuideText>& out)
{
    // An entry without a node adds no text, but its children are still visited.
    if (placed.node && !placed.node->spokenText().isEmpty())
        out.push_back({placed.node->spokenText(), placed.rect});
    for (const ui::Placed& child : placed.children)
        collectTexts(child, out);
}

inline std::vector<GuideText> textsOf(const ui::Placed& placed)
{
    std::vector<GuideText> out;
    collectTexts(placed, out);
    return out;
}

inline QStringList stringsOf(const ui::Placed& placed)
{
    QStringList out;
    for (const GuideText& entry : textsOf(placed))
        out.append(entry.text);
    return out;
}
