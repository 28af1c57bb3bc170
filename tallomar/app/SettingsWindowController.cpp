/*
 * Builds the settings window and its view together on the first showSettings(), then shows that
 * same pair on later calls. The view supplies the body and signals its changes; the window
 * refreshes and keeps its fixed size fitted to the content.
 */
#include "tallomar/app/SettingsWindowController.h"

#include "tallomar/panel/SettingsView.h"

#include "ui/Host.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace tallomar {

SettingsWindowController::SettingsWindowController(std::function<std::unique_ptr<SettingsView>()> makeView,
                                                   const platform::Clock& clock, platform::Scheduler& scheduler,
                                                   const platform::ReduceMotion& reduceMotion)
    : makeView_(std::move(makeView)), clock_(clock), scheduler_(scheduler), reduceMotion_(reduceMotion)
{
}

// Defined here, where SettingsView and ui::Host are complete types, as unique_ptr needs to delete
// them.
SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::showSettings()
{
    if (!window_)
        create();
    window_->show();
    window_->raise();
    window_->activateWindow();
    activate();
    view_->appeared();
}

void SettingsWindowController::create()
{
    view_ = makeView_();
    window_ = std::make_unique<ui::Host>(clock_, scheduler_, reduceMotion_);
    window_->setWindowTitle(QStringLiteral("Ajustes"));
    window_->setColorScheme(ui::ColorScheme::dark);
    // A raw pointer is enough for the body: window_ is declared after view_, so it is destroyed
    // first.
    SettingsView* view = view_.get();
    window_->setBody([view](ui::Context&) { return view->content().body(); });
    ui::Host* window = window_.get();
    QObject::connect(view, &SettingsView::changed, window, &ui::Host::refresh);
    window_->onFittingSizeChanged = [window](QSizeF size) { window->setFixedSize(size.toSize()); };
    // Sized before it is centred, since the position follows from the size: in an area 1000 wide
    // starting at 0, a window 400 wide lands at x 300.
    window_->setFixedSize(window_->fittingSize().toSize());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    // Any window of the application becoming key, not only this one.
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, view, [view](QWindow* focused) {
        // Qt passes null when no window of the application has the focus any more.
        if (focused)
            view->becameKey();
    });
}

} // namespace tallomar
