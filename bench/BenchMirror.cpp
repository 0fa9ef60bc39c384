// Uploads or downloads one adventure through the program's own upload and download code,
// with a window stand-in that only counts, and prints the elapsed wall time and the peak
// resident memory of the whole process.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "CountingForm.h"
#include "PeakMemory.h"
#include "adventure/LocalAdventure.h"
#include "core/Failure.h"
#include "core/SharedState.h"
#include "mirror/Mirror.h"
#include "net/HttpClient.h"
#include "net/ServiceAddress.h"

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

    CountingForm form;
    SharedState state;
    state.AppDir = args[5].endsWith('/') ? args[5] : args[5] + '/';
    form.account[AccountField::Login] = args[3];
    form.password = qEnvironmentVariable("BENCH_PASSWORD");
    form.prefix = args[4];

    LocalAdventure local(form.ports(), state);
    local.chooseFolder(args[6]);
    if (form.localName.isEmpty()) {
        std::fprintf(stderr, "bench-mirror: %s is not an adventure folder\n", qPrintable(args[6]));
        return 1;
    }
    local.countLocal();
    state.ServerTotal = state.LocalTotal;

    HttpClient http;
    Mirror mirror(form.ports(), state, http);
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
