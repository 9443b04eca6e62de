// The search window's commands that act on its locations list.
#include "QBZTScanListCntrl.h"
#include "QBZTSearchPanel.h"

namespace ferrow {

void QBZTSearchPanel::locationsListCommand(int tag)
{
    QBZTScanListCntrl* list = scanList();
    if (!list)
        return;
    switch (tag) {
    case 2:
        list->removeAction();
        // Nothing is selected after a removal.
        locationItemDidTouchedAction();
        break;
    case 3:
        list->checkUncheckSelection();
        break;
    case 4:
        list->uncheckAll(nullptr, true);
        break;
    case 5:
        list->changeAllLocationsSize();
        break;
    default:
        break;
    }
}

// The remove and check segments follow the selection of rows.
void QBZTSearchPanel::locationItemDidTouchedAction()
{
    QBZTScanListCntrl* list = scanList();
    const bool selected = list && list->thereAreSelected();
    setLocationsSegmentEnabled(selected, 2);
    setLocationsSegmentEnabled(selected, 3);
}

} // namespace ferrow
