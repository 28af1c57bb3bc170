/*
 * Shows the update messages as message boxes that do not block: each call builds a box, shows it
 * and returns, and the box deletes itself when closed. Only showFound() has an answer to give, and
 * it arrives later through the callback, when its box finishes.
 */
#include "platform/native/DialogUpdateWindows.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform::native {

namespace {

QMessageBox* messageBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    auto* box = new QMessageBox(icon, title, text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    return box;
}

void present(QMessageBox* box, bool takeFocus)
{
    // Must be set before show(), which reads it to decide whether the new window takes the focus.
    box->setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    box->show();
    if (takeFocus) {
        box->raise();
        box->activateWindow();
    }
}

} // namespace

void DialogUpdateWindows::showFound(const UpdateRelease& release, const QString& currentVersion, bool takeFocus,
                                    std::function<void(UpdateChoice)> answer)
{
    // The notes go into the plain-text label: the informative one would render markup and links.
    QString text = QString("Hay una versión nueva: %1 (tienes la %2).").arg(release.version, currentVersion);
    // Appended after arg() has run, so a "%1" inside the notes stays as written.
    if (!release.notes.isEmpty())
        text += "\n\n" + release.notes;
    auto* box = messageBox(QMessageBox::Information, "Actualización disponible", text);
    auto* install = box->addButton("Instalar", QMessageBox::AcceptRole);
    auto* skip = box->addButton("Omitir esta versión", QMessageBox::DestructiveRole);
    box->addButton("Más tarde", QMessageBox::RejectRole);
    box->setDefaultButton(install);
    // The callback lives in the connection and goes with the box. Whatever is neither install nor
    // skip, such as closing with Escape, counts as later.
    QObject::connect(box, &QMessageBox::finished, box, [box, install, skip, answer = std::move(answer)] {
        const auto* clicked = box->clickedButton();
        answer(clicked == install ? UpdateChoice::install : clicked == skip ? UpdateChoice::skip : UpdateChoice::later);
    });
    present(box, takeFocus);
}

void DialogUpdateWindows::showUpToDate(const QString& currentVersion)
{
    present(messageBox(QMessageBox::Information, "Sin actualizaciones",
                       QString("Ya tienes la versión más reciente (%1).").arg(currentVersion)),
            true);
}

void DialogUpdateWindows::showError(const QString& message)
{
    present(messageBox(QMessageBox::Warning, "Error de actualización", message), true);
}

} // namespace platform::native
