#pragma once
// The application object: sets up the preferences controller and the
// application-wide state at launch and clears it at quit.
#include "foundation/QBZTPreferences.h"

#include <QObject>

#include <memory>

namespace ferrow {

class QBFerrowApp : public QObject {
    Q_OBJECT
public:
    // Records the system version and creates the (empty) windows array.
    explicit QBFerrowApp(QObject* parent = nullptr);
    ~QBFerrowApp() override;

    // Builds the shared images: the location-label sets, the Finder label
    // table, the flag and the disclosure triangles.
    void awakeFromNib();

    // Creates the preferences controller for our identifier with the previous
    // edition's as second domain, with `delegate` converting stored values
    // (null: the application's own table of defaults, QBFerrowAppPreferences), and publishes it.
    // Answers false, ending the launch preparation, when that fails.
    bool finishLaunching(QBZTPreferencesDelegate* delegate = nullptr);

    // Always lets the application terminate; records that it accepted.
    bool applicationShouldTerminate();
    // Deletes this run's location baskets from "Baskets", saves, and sets
    // the termination-under-way flag.
    void applicationWillTerminate();

    QBZTPreferences* preferences() const { return prefs_.get(); }

private:
    std::unique_ptr<QBZTPreferencesDelegate> ownDelegate_;
    std::unique_ptr<QBZTPreferences> prefs_;
};

} // namespace ferrow
