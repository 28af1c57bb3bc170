// Draws every card kind and layout at scale 2 into <build>/tests/renders, to be looked at.

#include "tallomar/panel/DarkCardView.h"
#include "tallomar/panel/UpdateConsentCard.h"
#include "tallomar/shell/Assets.h"
#include "tallomar/shell/Theme.h"

#include "CardFixture.h"

#include <QDir>

using namespace tallomar;

namespace {

using Action = CardButton::Action;
using Style = CardButton::Style;

struct CardRenders : CardFixture {
    Assets assets{TALLOMAR_RESOURCES};

    // On the panel's colour, with a margin, as the dropdown shows it.
    void save(const QString& name)
    {
        QImage card = picture(2);
        card.setDevicePixelRatio(1);
        QImage sheet(card.size() + QSize(48, 48), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Theme::panel());
        QPainter(&sheet).drawImage(24, 24, card);
        QDir folder(QCoreApplication::applicationDirPath());
        folder.mkpath(QStringLiteral("renders"));
        const QString path = folder.filePath(QStringLiteral("renders/") + name);
        ASSERT_TRUE(sheet.save(path)) << path.toStdString();
    }
};

} // namespace

TEST_F(CardRenders, StatusCards)
{
    const struct {
        const char* file;
        DarkCard card;
    } cards[] = {
        {"card-status-compact.png",
         {Face::b5, "Sin sponsors por ahora", {"Vuelve a mirar en unos minutos."}, 92, {{"Reanudar", Style::yellow, Action::resume}}, true}},
        {"card-status-one-button.png",
         {Face::play, "En pausa", {"Nada cuenta mientras tanto."}, 212, {{"Reanudar", Style::yellow, Action::resume}}}},
        {"card-status-two-buttons.png",
         {Face::c1,
          "Conecta tu cuenta",
          {"Abrimos el navegador para vincular", "este Mac con tu cuenta."},
          230,
          {{"Abriendo…", Style::white12, Action::reopenBrowser, false}, {"Cancelar", Style::plain, Action::cancelConnect}}}},
        {"card-status-long-title.png",
         {Face::x, "Un título demasiado largo para una sola línea de la tarjeta", {}, 170, {{"Conectar", Style::yellow, Action::connect}}}},
    };
    for (const auto& entry : cards) {
        show([&](ui::Context&) { return DarkCardView{entry.card, {}, &assets}.body(); });
        save(entry.file);
    }
}

TEST_F(CardRenders, UpdateConsentCard)
{
    show([&](ui::Context&) { return UpdateConsentCard{}.body(); });
    save("card-update-consent.png");
}
