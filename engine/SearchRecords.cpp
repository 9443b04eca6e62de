#include "engine/SearchRecords.h"

namespace ferrow {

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
