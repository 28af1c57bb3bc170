// Renders the settings window's content at scale 2 into <build>/tests/renders, to be looked at.

#include "tallomar/panel/AsCurrency.h"
#include "tallomar/panel/SettingsContent.h"

#include "ui/Layout.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace tallomar;

TEST(SettingsRender, SignedInWithAnEmail)
{
    const auto ignore = [](bool) {};
    const SettingsContent content{
        .signedIn = true,
        .email = QStringLiteral("lucia@example.com"),
        .launchAtLogin = {true, ignore},
        .autoUpdate = {false, ignore},
        .showOverlay = {true, ignore},
        .payoutNotice = {true, ignore},
        .presentationMode = {false, ignore},
        .payoutMinimum = asCurrency(10, QLocale(QLocale::English, QLocale::UnitedStates)),
        .version = QStringLiteral("1.4.0"),
        .onSignOut = [] {},
        .onEditInterests = [] {},
        .onDisable = [] {},
    };
    const ui::View view = content.body();
    ui::Layout layout;
    const QSizeF size = layout.size(view, ui::Proposal::ideal());
    EXPECT_EQ(size.width(), SettingsContent::width);
    const QImage picture = ui::render(view, size, 2);
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("renders"));
    EXPECT_TRUE(picture.save(folder.filePath(QStringLiteral("renders/settings.png"))));
}
