#pragma once
// The run's list of the baskets made for a location or a strategy, whose
// records go when the program quits (AddBasketId, LocationBasketIds in
// GlobalState.h). A basket the user modified is the user's own and leaves
// the list.
#include <QtGlobal>

namespace ferrow {

void RemoveBasketId(qint64 basketId);

} // namespace ferrow
