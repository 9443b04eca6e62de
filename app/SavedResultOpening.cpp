/*
 * Loads a saved result file into a search window through a reader that is deleted once reading
 * fails or restoring ends.
 */
#include "SavedResultOpening.h"

#include "QBZTSearchPanel.h"
#include "engine/QBZTSearchController.h"
#include "results/QBZTSavedResult.h"

#include <QPointer>

namespace ferrow {

void OpenSavedResultInPanel(const QString& path, QBZTSearchPanel* panel)
{
    if (!panel)
        return;
    auto* reader = new QBZTSavedResult(panel);
    QObject::connect(reader, &QBZTSavedResult::readDidEnd, reader, [reader](bool ok, const QString&) {
        if (!ok)
            reader->deleteLater();
    });
    QObject::connect(reader, &QBZTSavedResult::restoreDidEnd, reader, &QObject::deleteLater);
    QPointer<QBZTSearchPanel> p(panel);
    // The engine arrives by value, so on the empty answer it is destroyed with the parameter and
    // the panel keeps what it had.
    reader->openWithURL(path, [p](std::unique_ptr<QBZTSearchController> engine) {
        // A window that is searching keeps its own job.
        if (!p || p->isSearching())
            return QString();
        p->setIsSearching(true);
        p->setSearchCntrl(std::move(engine));
        return p->windowIdString();
    });
}

} // namespace ferrow
