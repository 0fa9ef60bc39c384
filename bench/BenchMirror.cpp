// Uploads or downloads one adventure through the program's own upload and download code,
// with a window stand-in that only counts, and prints the elapsed wall time and the peak
// resident memory of the whole process.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "CountingFrontEnd.h"
#include "PeakMemory.h"
#include "core/Failure.h"
#include "net/ServiceAddress.h"
#include "session/Session.h"

namespace {

const char* const kUsage =
    "usage: bench-mirror upload|download SITE_ROOT LOGIN PREFIX APP_DIR ADVENTURE\n"
    "The password comes from the environment variable BENCH_PASSWORD.\n"
    "Prints: seconds, peak_kib, steps, status.\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7 || (args[1] != "upload" && args[1] != "download")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const bool upload = args[1] == "upload";
    setSiteRoot(args[2]);

    CountingFrontEnd form;
    form.password = qEnvironmentVariable("BENCH_PASSWORD");
    Session mirror(form, form);
    SessionState& state = mirror.state();
    state.AppDir = args[5].endsWith('/') ? args[5] : args[5] + '/';
    state.account[AccountField::Login] = args[3];
    state.serverPrefix = args[4];

    if (mirror.chooseFolder(args[6]).outcome != Outcome::Done) {
        std::fprintf(stderr, "bench-mirror: %s is not an adventure folder\n", qPrintable(args[6]));
        return 1;
    }
    mirror.countLocal();
    state.ServerTotal = state.LocalTotal;

    QElapsedTimer clock;
    clock.start();
    try {
        if (upload) {
            mirror.upload();
        } else {
            mirror.download();
        }
    } catch (const Failure& failure) {
        std::fprintf(stderr, "bench-mirror: %s\n", qPrintable(failure.text()));
        return 1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const QString status = form.status;
    std::printf("seconds %.6f\npeak_kib %ld\nsteps %ld\nstatus %s\n", seconds, peakResidentKiB(),
                form.gaugeSteps, status.toUtf8().constData());
    const bool complete = status == (upload ? QStringLiteral("Upload completo.")
                                            : QStringLiteral("Download completo."));
    // A run that ended short measured something else; the caller checks the step count.
    return complete ? 0 : 1;
}
