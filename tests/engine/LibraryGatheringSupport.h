#pragma once
// A search controller for the library gathering tests: it runs one gathering
// on its search thread and keeps every item that reaches the result list.
#include "engine/QBZTSearchController.h"

#include <QMutex>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace ferrow::test::libraries {

struct GatheredItem {
    QString path;
    QString name;
    qint16 label = -1;
    bool isMail = false;
    bool hasAppSupp = false;
    bool isAperture = false;
    QVariant itemID;
    quint32 mailSize = 0;
    quint16 mailCharCount = 0;
};

class CollectingController : public QBZTSearchController {
public:
    void processFoundItem(std::unique_ptr<TreeToCheck> node) override;

    // Runs gather on the search thread with the given criteria dictionary,
    // then the comparison pass over what is left, and waits for the end.
    void run(const std::function<void(QBZTSearchController&)>& gather, const QVariantMap& criteria = {});

    std::vector<GatheredItem> items() const;
    QStringList names() const;

private:
    mutable QMutex mutex_;
    std::vector<GatheredItem> items_;
};

} // namespace ferrow::test::libraries
