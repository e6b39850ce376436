// The tocklet executable: the command line, then the clock. A usage error exits 2 with one line
// before any window opens; a clock that cannot start (most often for want of a display) exits 1
// with the system's reason.
#include "tocklet/app/clock.h"
#include "tocklet/app/options.h"
#include "tocklet/tools/cli.h"

int main(int argc, char** argv) {
    CLI::App app;
    tocklet::cli::Configure(app, "tocklet");
    tocklet::ClockOptions options;
    tocklet::AddClockOptions(app, options);
    return tocklet::cli::Run(app, [&] {
        app.parse(argc, argv);
        return tocklet::RunClock(options);
    });
}
