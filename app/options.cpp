#include "tocklet/app/options.h"

namespace tocklet {

void AddClockOptions(CLI::App& app, ClockOptions& /*options*/) {
    app.description("tocklet: an analogue clock in a window of its own");
}

}  // namespace tocklet
