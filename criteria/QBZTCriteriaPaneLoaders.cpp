#include "QBZTCriteriaPaneLoaders.h"
#include "QBZTPhotoView.h"
#include "QBZTSongView.h"

#include "QBZTCommonView.h"
#include "QBZTFileView.h"
#include "QBZTOtherCommonView.h"
#include "QBZTSpecialCriteriaView.h"

#include "platform/Identifiers.h"
#include "platform/NotificationCenter.h"
#include "platform/StringTable.h"

namespace ferrow {

namespace {

// A pane that holds no criterion yet: it learns its window from
// "installSummaryNotification", takes every criteria dictionary sent to its
// window, and answers no criteria. Its title band is all it shows.
class QBZTEmptyPane : public QBZTCriteriaSuperview {
public:
    QBZTEmptyPane(int tag, const QString& titleKey, int width)
    {
        setPaneTag(tag);
        setName(StringTable::localized(titleKey, QStringLiteral("SearchWindow")));
        setFrame(QRect(0, 0, width, kHeight));
        NotificationCenter::distributed().addObserver(
            this, QStringLiteral("installSummaryNotification"), ids::kApplication,
            [this](const Notification& n) { installSummaryNotification(n); });
    }
    bool isFlipped() const override { return false; }
    QVariantMap criteriaValue(QVariantMap* into, bool) override { return {}; }

    static constexpr int kHeight = 44;

private:
    void installSummaryNotification(const Notification& n)
    {
        // Only the first announcement counts: it names this pane's window.
        if (loadTerminated())
            return;
        NotificationCenter::distributed().removeObservers(this, QStringLiteral("installSummaryNotification"));
        NotificationCenter::local().addObserver(this, QStringLiteral("setControlsValueFromDictionary"),
                                                windowIdString(), [this](const Notification&) {
                                                    setUpdateTerminated(true);
                                                });
        setLoadTerminated(true);
    }
};

QBZTCriteriaSuperview* makePane(int tag, const char* titleKey, int width)
{
    auto* pane = new QBZTEmptyPane(tag, QString::fromLatin1(titleKey), width);
    QBZTCriteriaSuperview::buildViewFor(pane);
    return pane;
}

// A built-in pane: its widget (when there is a display) gives it its
// controls, else it makes them in memory; then it loads and takes the width.
template <class Pane>
QBZTCriteriaSuperview* makeBuiltInPane(int width)
{
    auto* pane = new Pane;
    QBZTCriteriaSuperview::buildViewFor(pane);
    pane->awakeFromNib();
    pane->initializeViewsWithWidth(width);
    return pane;
}

} // namespace

QBZTCriteriaSuperview* QBZTCommonAttributesCntrl::initWithWidth(int width) { return makeBuiltInPane<QBZTCommonView>(width); }
QBZTCriteriaSuperview* QBZTFilesPackagesCntrl::initWithWidth(int width) { return makeBuiltInPane<QBZTFileView>(width); }
QBZTCriteriaSuperview* QBZTMiscellaneousCntrl::initWithWidth(int width) { return makeBuiltInPane<QBZTOtherCommonView>(width); }
QBZTCriteriaSuperview* QBZTMusicCntrl::initWithWidth(int width)
{
    auto* pane = new QBZTSongView(width);
    QBZTCriteriaSuperview::buildViewFor(pane);
    return pane;
}
QBZTCriteriaSuperview* QBZTPhotoCntrl::initWithWidth(int width)
{
    auto* pane = new QBZTPhotoView(width);
    QBZTCriteriaSuperview::buildViewFor(pane);
    return pane;
}
QBZTCriteriaSuperview* QBZTSpecialCntrl::initWithWidth(int width) { return makeBuiltInPane<QBZTSpecialCriteriaView>(width); }

} // namespace ferrow
