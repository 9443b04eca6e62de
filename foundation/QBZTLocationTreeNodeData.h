#pragma once
// The base of the data a tree node holds; the location browser's file-system
// data derives from it.
#include <QString>

namespace ferrow {

class QBZTLocationTreeNodeData {
public:
    virtual ~QBZTLocationTreeNodeData();
    // Text that describes the data (used by the node's description).
    virtual QString description() const;
};

} // namespace ferrow
