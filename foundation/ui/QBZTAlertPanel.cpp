#include "foundation/ui/QBZTAlertPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace ferrow {

namespace {
const char* const kReturnCode = "ferrowReturnCode";
}

QBZTAlertPanel& QBZTAlertPanel::shared()
{
    static QBZTAlertPanel panel;
    return panel;
}

void QBZTAlertPanel::install()
{
    QBZTErrorDelegate::sharedControl().setPresenter(&shared());
}

QCheckBox* QBZTAlertPanel::accessoryView(QBZTErrorDelegate& controller)
{
    const QBZTErrorDelegate::AccessoryView spec = controller.accessoryView();
    auto* box = new QCheckBox(spec.title);
    box->setChecked(spec.checked);
    box->setEnabled(true);
    // The box keeps its own size; on styles whose indicator is wider than
    // twelve points it grows to show the whole title.
    const QSize hint = box->sizeHint();
    box->setFixedSize(qMax(spec.width, hint.width()), qMax(spec.height, hint.height()));
    QObject::connect(box, &QCheckBox::clicked, box,
                     [&controller](bool checked) { controller.changeUserWarningVisibility(checked); });
    return box;
}

QMessageBox* QBZTAlertPanel::buildAlert(const QBAlertRequest& request, QBZTErrorDelegate& controller,
                                        QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(request.style == QBAlertRequest::Style::Warning ? QMessageBox::Warning
                                                                  : QMessageBox::Information);
    box->setText(request.messageText);
    box->setInformativeText(request.informativeText);
    box->setTextFormat(Qt::PlainText);
    QAbstractButton* escape = nullptr;
    for (qsizetype i = 0; i < request.buttons.size(); ++i) {
        const QBAlertRequest::Button& b = request.buttons.at(i);
        const QMessageBox::ButtonRole role = b.returnCode == kAlertDefaultReturn ? QMessageBox::AcceptRole
                                            : b.returnCode == kAlertAlternateReturn ? QMessageBox::RejectRole
                                                                                    : QMessageBox::ActionRole;
        QPushButton* button = box->addButton(b.title, role);
        button->setProperty(kReturnCode, b.returnCode);
        if (i == 0)
            box->setDefaultButton(button);
        if (b.returnCode == kAlertAlternateReturn)
            escape = button;
    }
    if (escape)
        box->setEscapeButton(escape);
    if (!request.suppressionTitle.isEmpty()) {
        box->setCheckBox(accessoryView(controller));
    }
    return box;
}

namespace {

// The window an alert goes above: the modal sheet or dialog on top (a job's
// progress sheet, an options sheet), so that it is never hidden behind it
// nor blocked by it while the program waits for its answer; else the window
// asked for, else the active window. The sheets are told by their own
// modality (the platform's list of modal windows does not always hold a
// sheet), the one on top being the one deepest in the chain of parents.
QWidget* alertParent(QWidget* window)
{
    QWidget* top = nullptr;
    int topDepth = -1;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowModality() == Qt::NonModal || qobject_cast<QMessageBox*>(w))
            continue;
        int depth = 0;
        bool overWindow = !window;
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (window && p->window() == window->window())
                overWindow = true;
            ++depth;
        }
        if (overWindow && depth > topDepth) {
            top = w;
            topDepth = depth;
        }
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible() && !top)
        top = modal;
    if (top)
        return top;
    if (window)
        return window->window();
    return QApplication::activeWindow();
}

void bringForward(QMessageBox* box)
{
    box->raise();
    box->activateWindow();
}

} // namespace

int QBZTAlertPanel::present(const QBAlertRequest& request, QBZTErrorDelegate& controller)
{
    QWidget* window = qobject_cast<QWidget*>(request.window.data());
    if (window) {
        QMessageBox* sheet = buildAlert(request, controller, alertParent(window));
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
        bringForward(sheet);
        return kAlertDefaultReturn;
    }
    // Above the sheet it belongs to; the sheet may go with its window while
    // the alert waits, and the alert with it: then the answer is the way
    // out that does nothing (the alternate button, when there is one).
    QPointer<QMessageBox> box = buildAlert(request, controller, alertParent(nullptr));
    box->setWindowModality(Qt::ApplicationModal);
    QTimer::singleShot(0, box, [box] {
        if (box)
            bringForward(box);
    });
    box->exec();
    int answer = request.buttons.isEmpty() ? kAlertDefaultReturn : request.buttons.first().returnCode;
    if (!box) {
        for (const QBAlertRequest::Button& b : request.buttons)
            if (b.returnCode == kAlertAlternateReturn)
                answer = b.returnCode;
        return answer;
    }
    if (QAbstractButton* clicked = box->clickedButton()) {
        const QVariant code = clicked->property(kReturnCode);
        if (code.isValid())
            answer = code.toInt();
    }
    delete box.data();
    return answer;
}

} // namespace ferrow
