#include "engine/SearchRecords.h"

namespace ferrow {

SearchItemExtras::~SearchItemExtras() = default;

void SearchItemInfo::setOriginalName(const QString& name)
{
    const qsizetype slash = ref.path.lastIndexOf(QLatin1Char('/'));
    nameInPath_ = !name.isEmpty() && slash >= 0 && QStringView(ref.path).sliced(slash + 1) == name;
    if (nameInPath_ || name.isNull()) {
        if (extras_) {
            extras_->ownName = QString();
            if (extras_->empty())
                extras_.reset();
        }
        return;
    }
    if (!extras_)
        extras_ = std::make_unique<SearchItemExtras>();
    extras_->ownName = name;
}

void SearchItemInfo::setExtension(QString extension)
{
    if (extension.isNull()) {
        if (extras_) {
            extras_->extension = QString();
            dropEmptyExtras();
        }
        return;
    }
    if (!extras_)
        extras_ = std::make_unique<SearchItemExtras>();
    extras_->extension = std::move(extension);
}

void SearchItemInfo::setFileInfo(const SearchFileInfo& info)
{
    if (info.isZero()) {
        if (extras_) {
            extras_->fileInfo = SearchFileInfo();
            dropEmptyExtras();
        }
        return;
    }
    if (!extras_)
        extras_ = std::make_unique<SearchItemExtras>();
    extras_->fileInfo = info;
}

void SearchItemInfo::setComparisonName(QVariant name)
{
    if (!name.isValid()) {
        if (extras_) {
            extras_->comparisonName = QVariant();
            dropEmptyExtras();
        }
        return;
    }
    if (!extras_)
        extras_ = std::make_unique<SearchItemExtras>();
    extras_->comparisonName = std::move(name);
}

int itemId(qint32 identifier, const IdsTree* root, qint16* label)
{
    for (const IdsTree* n = root; n;) {
        if (identifier == n->id) {
            if (label)
                *label = n->label;
            return 1;
        }
        n = identifier < n->id ? n->left.get() : n->right.get();
    }
    return 0;
}

} // namespace ferrow
