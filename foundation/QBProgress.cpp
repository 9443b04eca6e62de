/*
 * Keeps the state of a progress panel and announces each change by a signal, so a view only has to
 * follow. Showing clears the stop flag, sets the texts and picks sheet or modal state;
 * setJobIsTerminated(true) leaves that state, closes the panel and ends in State::Ended. Stop only
 * raises the flag and tells the delegate: the panel stays open until the end of the job is
 * reported.
 */
#include "foundation/QBProgress.h"
#include "foundation/QBNumberUtilities.h"

#include "platform/StringTable.h"

#include <QLocale>
#include <QMetaObject>

namespace ferrow {
namespace {

// Counts as the number utilities write them.
QString countText(qint64 n)
{
    return QBNumberUtilities::sharedControl().numberToFormatString(double(n));
}

} // namespace

QBProgress::QBProgress(QObject* parent)
    : QObject(parent)
{
    processed_ = countText(0);
}

QBProgress::~QBProgress() = default;

namespace {
QBProgress::ViewMaker& viewMaker()
{
    static QBProgress::ViewMaker maker;
    return maker;
}
} // namespace

void QBProgress::setViewMaker(ViewMaker maker)
{
    viewMaker() = std::move(maker);
}

void QBProgress::showPanel(const QVariantMap& info)
{
    showPanel(info.value(QStringLiteral("delegate")).value<QObject*>(),
              info.value(QStringLiteral("info")).toString(),
              info.value(QStringLiteral("window")).value<QObject*>());
}

void QBProgress::showPanel(QObject* delegate, const QString& infoKey, QObject* window)
{
    animating_ = true;
    emit animationChanged(true);
    wasStopped_.store(false);
    delegate_ = delegate;
    setInfoField(tr_(infoKey));
    setProcessedCount(0);
    window_ = window;
    state_ = window ? State::ShownAsSheet : State::ShownModal;
    open_ = true;
    // The maker runs before showRequested so that a view connecting here still receives it. The
    // text and animation signals have already gone out, so a new view reads those values from the
    // getters.
    if (!panel_ && viewMaker())
        viewMaker()(*this);
    emit showRequested(window);
}

void QBProgress::setProcessedCount(qint64 count)
{
    processed_ = countText(count);
    emit processedChanged(processed_);
}

void QBProgress::setInfoField(const QString& text)
{
    info_ = text;
    emit infoChanged(text);
}

void QBProgress::enableStopBtn(bool on)
{
    stopEnabled_ = on;
    emit stopEnabledChanged(on);
}

void QBProgress::stopAction()
{
    // Set before the delegate is called, so its handler already sees wasStopped() as true.
    wasStopped_.store(true);
    QObject* d = delegate_;
    if (d && d->metaObject()->indexOfMethod("basketsDidTerminated()") >= 0)
        QMetaObject::invokeMethod(d, "basketsDidTerminated", Qt::DirectConnection);
}

void QBProgress::setJobIsTerminated(bool terminated)
{
    if (!terminated)
        return;
    animating_ = false;
    emit animationChanged(false);
    if (state_ == State::ShownAsSheet) {
        // A view that answers during this emit has already cleared open_, and the fallback below
        // is skipped.
        emit endSheetRequested(0);
        // Without a view nobody answers; the sheet is ended all the same.
        if (open_)
            removeSheetDidEnd(panel_, 0);
    } else if (state_ == State::ShownModal) {
        close();
    }
    state_ = State::Ended;
    if (dWindow_)
        emit bringToFrontRequested(dWindow_);
}

void QBProgress::removeSheetDidEnd(QObject*, int)
{
    close();
}

void QBProgress::close()
{
    // Limits closeRequested to one per showing, whichever path closes first.
    if (!open_)
        return;
    open_ = false;
    emit closeRequested();
}

} // namespace ferrow
