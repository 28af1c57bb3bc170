#include "tallomar/menubar/views/PillTextFit.h"

#include "ui/Fonts.h"

#include <gtest/gtest.h>

using tallomar::PillTextFit;

namespace {

constexpr double width = 190;

double nameWidth(const QString& name, double size) { return ui::Fonts::width(name, {size, ui::Weight::semibold}); }
double lineWidth(const QString& line, double size)
{
    // Tracking depends on the size, so it is asked for again at each size measured.
    return ui::Fonts::width(line, {size, ui::Weight::regular, PillTextFit::tracking(size)});
}

} // namespace

// Whatever the texts, the sizes chosen fit the width as measured, and no larger step would.
TEST(PillTextFit, ChosenSizesFitTheMeasuredWidth)
{
    const QString names[] = {
        "Café Lumbre",
        "Panadería Artesanal Rosado",
        "WWWWWWWWWWWWWWWWWWWWWWWWWW", // far too wide even at 11
        "Cafe\u0301 Lu\u0301mbre Ñ\u0303u\u0308", // combining marks
        "👩‍👩‍👧‍👦 Familia 🏳️‍🌈 Unida 👨🏽‍💻", // joined emoji
    };
    const QString lines[] = {
        "Tostado cada semana",
        "Envío gratis en tu primer pedido hoy..",
        "MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM",
        "Me\u0301xico · Espan\u0303a · Peru\u0301 y ma\u0301s",
        "🧑🏿‍🤝‍🧑🏻 juntos 👨‍👩‍👧 en casa 🫶🏽 siempre ❤️‍🔥",
    };
    for (const QString& name : names) {
        for (const QString& line : lines) {
            SCOPED_TRACE((name + " / " + line).toStdString());
            const PillTextFit fit = PillTextFit::make(name, line, width);
            EXPECT_LE(nameWidth(name, fit.nameSize), width + 1e-6);
            // At exactly 11 the step that failed was 11.5. Any smaller size means the name was
            // scaled because 11 itself was too wide.
            if (fit.nameSize < 11.5) {
                EXPECT_GT(nameWidth(name, fit.nameSize == 11 ? 11.5 : 11), width);
            }
            EXPECT_GT(fit.lineScale, 0);
            EXPECT_LE(fit.lineScale, 1);
            EXPECT_LE(lineWidth(line, fit.lineSize * fit.lineScale), width + 1e-6);
            // A line at 9.5 must have been too wide at 10, and one at 9 too wide at 9.5.
            if (fit.lineSize < 10) {
                EXPECT_GT(lineWidth(line, fit.lineSize + 0.5), width);
            }
            EXPECT_EQ(PillTextFit::make(name, line, width), fit);
        }
    }
}

TEST(PillTextFit, StepsDownThenScales)
{
    const PillTextFit shortTexts = PillTextFit::make("Lumbre", "Tostado", width);
    EXPECT_EQ(shortTexts, (PillTextFit{11.5, 10, 1}));

    const QString tooWide(26, QChar('W'));
    const PillTextFit wide = PillTextFit::make(tooWide, QString(38, QChar('M')), width);
    // The name carries its scaling in the size itself, while the line stays at 9 and reports the
    // factor apart in lineScale.
    EXPECT_DOUBLE_EQ(wide.nameSize, 11 * width / nameWidth(tooWide, 11));
    EXPECT_EQ(wide.lineSize, 9);
    EXPECT_DOUBLE_EQ(wide.lineScale, width / lineWidth(QString(38, QChar('M')), 9));
}
