#pragma once
// What a smart basket's row does beyond the common basket row: renaming the
// saved record by its title, and which context-menu entries it offers.
//
// Ids: -2 and -1 are the default pair of a result window, 1 and 2 the
// built-in records, 3 and up the user's saved baskets. Only a saved user
// basket is renamed, taken out, modified or deleted from its row.
#include <QString>

namespace ferrow {

enum class SmartBasketRename { Renamed, Unchanged, NameTaken, NoRecord };

// Whether the title of the basket with that id may be edited.
inline bool SmartBasketCanRename(int basketId) { return basketId >= 3; }

// Context-menu tags 1 (take out of the window), 2 (modify) and 3 (delete)
// only for a saved user basket; every other tag is enabled.
inline bool SmartBasketMenuItemEnabled(int basketId, int tag)
{
    return tag >= 1 && tag <= 3 ? basketId >= 3 : true;
}

// YES when "Baskets" holds the name as a key; the error
// "FileNameToSaveAlreadyExist" naming it is then shown.
bool SmartBasketNameIsTaken(const QString& name);

// Renames the saved record stored under oldTitle in "Baskets": an empty or
// unchanged text stores nothing; a taken name shows the error and stores
// nothing (the caller keeps its field open); otherwise the record moves to
// the new key with its criteria's "basketName" changed and the preferences
// are saved. Main thread.
SmartBasketRename RenameSmartBasketRecord(const QString& oldTitle, const QString& text);

} // namespace ferrow
