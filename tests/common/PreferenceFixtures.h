#pragma once
// The application's preferences under a test's own identity, published as
// the program's while the object lives.
#include "foundation/GlobalState.h"
#include "foundation/QBFerrowAppPreferences.h"
#include "foundation/QBZTPreferences.h"

#include <QFile>
#include <QString>

#include <memory>

namespace ferrow::test {

class TestPreferences {
public:
    // What becomes of the preferences file: kept; removed at the end; or
    // removed at the start too, the defaults read again (a fresh user).
    enum class File { Kept, RemovedAfter, Fresh };

    explicit TestPreferences(const QString& application, File file = File::RemovedAfter)
        : prefs_(QBZTPreferences::initWithApplication({application}, &delegate_))
        , file_(file)
    {
        if (file_ == File::Fresh) {
            QFile::remove(prefs_->cfPreferences().filePath());
            prefs_->reloadDefaults();
        }
        SetGlobalPrefs(prefs_.get());
    }
    ~TestPreferences()
    {
        SetGlobalPrefs(nullptr);
        if (file_ != File::Kept)
            QFile::remove(prefs_->cfPreferences().filePath());
    }
    TestPreferences(const TestPreferences&) = delete;
    TestPreferences& operator=(const TestPreferences&) = delete;
    QBZTPreferences& prefs() { return *prefs_; }

private:
    QBFerrowAppPreferences delegate_;
    std::unique_ptr<QBZTPreferences> prefs_;
    File file_;
};

} // namespace ferrow::test
