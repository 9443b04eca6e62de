#include "SearchStandIns.h"

#include "engine/SearchKeys.h"
#include "platform/ObjectRegistry.h"

namespace ferrow::test::records {

using namespace searchkeys;

SearchCriteriaHooks CriteriaStandIn::hooks()
{
    SearchCriteriaHooks h;
    h.make = [](const QVariantMap& dict) {
        auto* c = new CriteriaStandIn;
        c->dict = dict;
        SearchCriteriaSummary& s = c->summary;
        const QVariantMap name = dict.value("nameStruct").toMap();
        if (dict.value("isName").toBool()) {
            s.isSameSearch = name.value("isSame").toBool();
            s.isUniqueSearch = !s.isSameSearch && name.value("isUnique").toBool();
        }
        if (dict.value("isExtension").toBool()) {
            const QVariantMap ext = dict.value("extensionStruct").toMap();
            c->excludeFolder = true;
            c->isExtensionIs = ext.value("whichItem").toInt() == 1;
            c->isExtensionNot = ext.value("whichItem").toInt() == 2;
            c->extensions = ext.value("string").toString().split(',', Qt::SkipEmptyParts);
        }
        if (dict.value("isKind").toBool()) {
            const QVariantMap kind = dict.value("kindStruct").toMap();
            s.isKindNot = kind.value("whichItem").toInt() == 2;
            s.isKindFolder = kind.value("whichItem2").toInt() == 3;
        }
        s.isSongTags = dict.value("isArtist").toBool();
        s.isPhotoTag = dict.value("isCameraModel").toBool();
        const QVariantMap song = dict.value("songOptionsStruct").toMap();
        s.isDeads = song.value("isReportDeads").toBool();
        if (song.value("isPlaylist").toBool()) {
            s.isPlaylist = true;
            s.playlistName = song.value("playlistName").toString();
        }
        s.isFolderCompareContent = dict.value("folderStruct").toMap().value("compareContent").toBool();
        s.isOnlyDead = true;
        for (auto it = dict.cbegin(); it != dict.cend(); ++it) {
            if (it.key().startsWith("is") && it.key() != kIsMail && it.key() != kIsASearchForEmptyFoldersAfterTrashed
                && it.value().toBool())
                s.isOnlyDead = false;
        }
        QBZTSearchCriteriaDeleter deleter{[](QBZTSearchCriteria* p) { delete &CriteriaStandIn::of(*p); }};
        return QBZTSearchCriteriaPtr(reinterpret_cast<QBZTSearchCriteria*>(c), deleter);
    };
    h.summary = [](const QBZTSearchCriteria& c) {
        const CriteriaStandIn& s = of(c);
        SearchCriteriaSummary r = s.summary;
        r.excludeFolder = s.excludeFolder;
        return r;
    };
    h.setExtensions = [](QBZTSearchCriteria& c, const QStringList& list) {
        CriteriaStandIn& s = of(c);
        s.extensions = list;
        s.excludeFolder = true;
        s.isExtensionIs = true;
        s.isExtensionNot = false;
    };
    return h;
}

void ProgressStandIn::prepareToSearch()
{
    prepareThread = QThread::currentThreadId();
    ++prepareCount;
}

void ProgressStandIn::setLocationName(const QVariantMap& location)
{
    locationThread = QThread::currentThreadId();
    locationNames << location;
}

void ProgressStandIn::setIsSearching(bool s)
{
    if (!s)
        ++searchingOffCount;
}

ResultWindowStandIn::ResultWindowStandIn(const QString& windowIdString)
{
    NotificationCenter::distributed().addObserver(this, kSearchDidTerminate, windowIdString,
                                                  [this](const Notification& n) { createList(n.userInfo); });
}

ResultWindowStandIn::~ResultWindowStandIn()
{
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void ResultWindowStandIn::createList(const QVariantMap& result)
{
    ++heard_;
    {
        QMutexLocker lock(&mutex_);
        result_ = result;
    }
    auto* controller = ObjectRegistry::findAs<QBZTSearchController>(
        QString::number(result.value(kSearchDelegate).toLongLong()));
    SearchResultList list = result.value(kResult).value<SearchResultList>();
    if (!controller || !list) {
        // Nothing to display: the window takes no result over.
        done_ = true;
        return;
    }
    worker_ = QThread::create([this, controller, list]() mutable {
        std::vector<FoundItemStandIn> made;
        while (!list->empty()) {
            std::unique_ptr<TreeToCheck> node = std::move(list->front());
            list->pop_front();
            FoundItemStandIn f;
            f.name = node->item.originalName;
            f.path = node->item.ref.path;
            f.label = node->item.ferrowLabel;
            f.groupNumber = node->groupNumber;
            f.counter = node->itemsInGroup;
            if (node->item.isMail && node->item.appSuppInfo)
                f.mailInfo = node->item.appSuppInfo->itemID;
            made.push_back(std::move(f));
            controller->releaseSingleNode(std::move(node));
        }
        {
            QMutexLocker lock(&mutex_);
            items_ = std::move(made);
        }
        list.reset();
        NotificationCenter::local().post(kDisplayingFoundItemsDidTerminate, controller->controllerIdString());
        done_ = true;
    });
    worker_->start();
}

QVariantMap ResultWindowStandIn::result() const
{
    QMutexLocker lock(&mutex_);
    return result_;
}

std::vector<FoundItemStandIn> ResultWindowStandIn::items() const
{
    QMutexLocker lock(&mutex_);
    return items_;
}

QStringList ResultWindowStandIn::names() const
{
    QStringList r;
    for (const FoundItemStandIn& f : items())
        r << f.name;
    return r;
}

} // namespace ferrow::test::records
