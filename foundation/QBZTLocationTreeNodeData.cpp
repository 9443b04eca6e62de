/*
 * Gives tree node data a fixed description that derived classes can replace.
 */
#include "foundation/QBZTLocationTreeNodeData.h"

namespace ferrow {

QBZTLocationTreeNodeData::~QBZTLocationTreeNodeData() = default;

QString QBZTLocationTreeNodeData::description() const
{
    return QStringLiteral("QBZTLocationTreeNodeData");
}

} // namespace ferrow
