// The tocklet executable: the command line, then the clock. A usage error exits 2 with one line
// before any window opens; a clock that cannot start (most often for want of a display) exits 1
// with the system's reason.
#include "tocklet/app/app_icon.h"
#include "tocklet/app/clock.h"
#include "tocklet/app/options.h"
#include "tocklet/platform/window.h"
#include "tocklet/tools/cli.h"

int main(int argc, char** argv) {
    CLI::App app;
    tocklet::cli::Configure(app, "tocklet");
    tocklet::ClockOptions options;
    tocklet::AddClockOptions(app, options);
    return tocklet::cli::Run(app, [&] {
        app.parse(argc, argv);
        // The class is the desktop entry's StartupWMClass, so docks tie the window to it.
        tocklet::SetAppIdentity(TOCKLET_APP_ID, tocklet::AppIcons());
        return tocklet::RunClock(options);
    });
}
