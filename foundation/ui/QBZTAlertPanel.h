#pragma once
// Shows the alerts of QBZTErrorDelegate with QMessageBox: application-modal
// alerts run their own modal loop and answer the button chosen; sheets are
// window-modal on their window and the caller does not wait. The
// do-not-show-again box is a QCheckBox that reports each click at once.
#include "foundation/QBZTErrorDelegate.h"

class QCheckBox;
class QMessageBox;
class QWidget;

namespace ferrow {

class QBZTAlertPanel : public QBZTAlertPresenter {
public:
    // Makes the shared panel the shared controller's presenter (at start-up).
    static void install();
    static QBZTAlertPanel& shared();

    int present(const QBAlertRequest& request, QBZTErrorDelegate& controller) override;

    // The message box of a request, not yet shown; parent is the sheet's
    // window or null. Buttons carry their return code in the property
    // "ferrowReturnCode".
    static QMessageBox* buildAlert(const QBAlertRequest& request, QBZTErrorDelegate& controller,
                                   QWidget* parent);
    // The do-not-show-again box of the controller, wired to it.
    static QCheckBox* accessoryView(QBZTErrorDelegate& controller);
};

} // namespace ferrow
