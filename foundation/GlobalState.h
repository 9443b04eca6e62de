#pragma once
// Application-wide state held in plain functions. The application object sets
// most of it during start-up; every other part only reads it.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

namespace ferrow {

class QBZTPreferences;

QBZTPreferences* GetGlobalPrefs();
void SetGlobalPrefs(QBZTPreferences* prefs);

// Operating-system version as BCD (0x1068 for 10.6.8). Ferrow answers 0x1068.
quint32 SystemVersion();
void SetSystemVersion(quint32 version);
// 1000 for 0x1060..0x106F, else 1024: the unit of every size criterion.
int SizeDivider();
int SizeDividerForVersion(quint32 version);

// Open search window controllers (identity compared).
QList<QPointer<QObject>>& WindowsArray();
void AddSearchController(QObject* controller);
void IncrementWindowCount();
void DecrementSearchWindowCount(QObject* controller);
qint32 SearchWindowCount();
void IncrementAllCreatedCount();
qint32 AllCreatedCount();
void IncrementDupeWindowsCount();
void IncrementUniqueWindowsCount();
void IncrementCustomWindowsCount();
void IncrementEmptyFoldersWindowsCount();
qint32 DupeWindowsCount();
qint32 UniqueWindowsCount();
qint32 CustomWindowsCount();
qint32 EmptyFoldersWindowsCount();

void SetIsQuickLookAvailable(bool on);
bool QuickLook();
void SetQuickLookIsActive(bool on);
bool QuickLookIsActive();
void SetQuickLookIsAsleep(bool on);
bool QuickLookIsAsleep();
void SetLastServedWindow(QObject* window);
QObject* LastServedWindow();

// The menus kept at launch (owned by the application object).
void SetFileMenus(QObject* fileMenu, QObject* basketWithFolderMenu, QObject* basketWithParentMenu);
QObject* FileMenu();
QObject* BasketWithFolderMenu();
QObject* BasketWithParentMenu();

void SetDefaultVolumeName(const QString& name);
QString DefaultVolumeName();

void SetApplicationTerminatedNow(bool on);
bool ApplicationTerminatedNow();
void SetAppWillTerminate(bool on);
bool AppWillTerminate();

// The text of "language" in the main string table, computed once.
QString CurrAppLanguage();

void AddBasketId(qint64 basketId);
QList<qint64> LocationBasketIds();
bool HasLocationBasketIds();

// Help: the manual's location (opened with the desktop's browser).
void RegisterHelpBook();
QString HelpBookPath();

// Whether this application is the active one.
bool IsThisTheFrontProcess();
// Looks for a running process whose identifier is bundleId: the executable's
// base name (from /proc/<pid>/exe, else the first word of its command line),
// or, for Ferrow's own identifiers, a process named "ferrow". Sets *pid.
bool FindAProcess(const QString& bundleId, qint64* pid);

// Activates a font file for this process once; answers a reference (> 0) or 0.
quint64 FontRefFromFSRef(const QString& path);

// Clears every variable (tests only).
void ResetGlobalStateForTests();

} // namespace ferrow
