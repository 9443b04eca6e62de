#include "QBZTSearchDrawer.h"

#include "foundation/GlobalState.h"
#include "foundation/QBZTPreferences.h"

namespace ferrow {

namespace {
QVariantMap drawerSettings()
{
    QBZTPreferences* prefs = GetGlobalPrefs();
    QVariantMap d = prefs ? prefs->dictionaryForKey(QStringLiteral("Search Drawer Settings")) : QVariantMap{};
    if (!d.contains(QStringLiteral("Is Open")))
        d.insert(QStringLiteral("Is Open"), true);
    if (!d.contains(QStringLiteral("Drawer Size")))
        d.insert(QStringLiteral("Drawer Size"), QStringLiteral("260, 0"));
    return d;
}

QSize sizeFromString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return QSize(260, 0);
    bool okW = false, okH = false;
    const double w = parts.at(0).trimmed().toDouble(&okW);
    const double h = parts.at(1).trimmed().toDouble(&okH);
    if (!okW || !okH || w < 0 || h < 0)
        return QSize(260, 0);
    return QSize(int(w), int(h));
}
} // namespace

bool SearchDrawerIsOpenSetting()
{
    return drawerSettings().value(QStringLiteral("Is Open")).toBool();
}

QBZTSearchDrawer* QBZTSearchDrawer::initWithParentWindow(QObject* window, QObject* delegate)
{
    return new QBZTSearchDrawer(window, delegate);
}

QBZTSearchDrawer::QBZTSearchDrawer(QObject* window, QObject* delegate)
    : window_(window), delegate_(delegate), drawerDict_(drawerSettings())
{
    contentSize_ = sizeFromString(drawerDict_.value(QStringLiteral("Drawer Size")).toString());
}

void QBZTSearchDrawer::openDrawer()
{
    open_ = !open_;
    emit openChanged(open_);
}

} // namespace ferrow
