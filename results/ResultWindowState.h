#pragma once
// What a result window keeps of itself between windows and launches: the
// width of its basket column, stored in the preference "Result Window State"
// ({"Basket Column Width": points}). Plain functions over the stored map.
#include <QVariantMap>

namespace ferrow::resultwindowstate {

inline constexpr int kDefaultBasketColumnWidth = 330;
inline constexpr int kMinBasketColumnWidth = 100;
inline constexpr int kMaxBasketColumnWidth = 500;

// The column's width for a new window: the stored one within the column's
// limits; without a usable stored one, the default or the width the
// column's titles need, whichever is larger.
int basketColumnWidth(const QVariantMap& state, int titlesWidth);
// The state with the column's width the user chose.
QVariantMap withBasketColumnWidth(QVariantMap state, int width);

// The same through the application's preferences. Storing changes them in
// memory only (the caller saves, once a drag of the divider is over); it
// answers whether the value changed.
int storedBasketColumnWidth(int titlesWidth);
bool storeBasketColumnWidth(int width);

} // namespace ferrow::resultwindowstate
