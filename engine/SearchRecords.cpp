/*
 * Stores an item's rarer values in a side record that is allocated when the first real value
 * arrives and freed once nothing is left in it. A name that ends the item's path is kept as a flag
 * alone. A separate lookup finds an identifier's label in a binary tree.
 */
#include "engine/SearchRecords.h"

namespace ferrow {

// Defined here, where TreeToCheck is complete, because destroying nextUnordered needs the full
// type.
SearchItemExtras::~SearchItemExtras() = default;

void SearchItemInfo::setOriginalName(const QString& name)
{
    nameInPath_ = !name.isEmpty() && ref.endsWithName(name);
    // An empty but non-null name goes past this branch and is stored, so "" stays distinct from no
    // name.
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

void SearchItemInfo::setOriginalNameFromPath()
{
    if (ref.fileNameIsEmpty() || !ref.hasFolder()) {
        setOriginalName(ref.fileName());
        return;
    }
    nameInPath_ = true;
    if (extras_) {
        extras_->ownName = QString();
        if (extras_->empty())
            extras_.reset();
    }
}

// Stores value in the side record, or clears the slot (and drops a side
// record left empty) when the value is unset.
template <typename V>
void SearchItemInfo::storeExtra(V SearchItemExtras::*slot, V value, bool unset)
{
    if (unset) {
        if (extras_) {
            extras_.get()->*slot = V();
            dropEmptyExtras();
        }
        return;
    }
    if (!extras_)
        extras_ = std::make_unique<SearchItemExtras>();
    extras_.get()->*slot = std::move(value);
}

void SearchItemInfo::setExtension(QString extension)
{
    // Tested before the move below, which may leave the string null.
    const bool unset = extension.isNull();
    storeExtra(&SearchItemExtras::extension, std::move(extension), unset);
}

void SearchItemInfo::setFileInfo(const SearchFileInfo& info)
{
    storeExtra(&SearchItemExtras::fileInfo, info, info.isZero());
}

void SearchItemInfo::setComparisonName(QVariant name)
{
    const bool unset = !name.isValid();
    storeExtra(&SearchItemExtras::comparisonName, std::move(name), unset);
}

int itemId(qint32 identifier, const IdsTree* root, qint16* label)
{
    // Among equal identifiers the one nearest the root wins; on a miss *label stays untouched.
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
