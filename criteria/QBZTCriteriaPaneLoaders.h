#pragma once
// The six pane loaders. Each builds its pane for a width and answers the pane
// (owned by the caller), or null when the pane cannot be built.
#include "QBZTCriteriaSuperview.h"

namespace ferrow {

class QBZTCommonAttributesCntrl {
public:
    static QBZTCriteriaSuperview* initWithWidth(int width);
};
class QBZTFilesPackagesCntrl {
public:
    static QBZTCriteriaSuperview* initWithWidth(int width);
};
class QBZTMiscellaneousCntrl {
public:
    static QBZTCriteriaSuperview* initWithWidth(int width);
};
class QBZTMusicCntrl {
public:
    static QBZTCriteriaSuperview* initWithWidth(int width);
};
class QBZTPhotoCntrl {
public:
    static QBZTCriteriaSuperview* initWithWidth(int width);
};
class QBZTSpecialCntrl {
public:
    static QBZTCriteriaSuperview* initWithWidth(int width);
};

} // namespace ferrow
