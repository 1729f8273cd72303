// The local devservice: `vintorra_devservice [--port N] [--sfu-dir FOLDER] [--seed-messages COUNT] [--seed-members COUNT]` keeps an in-memory service on 127.0.0.1,
// the WebSocket endpoint at ws://127.0.0.1:N/ws and the HTTP side on the same port.
#include "dev_service.h"

#include "core/utils/clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>

using namespace vintorra;
using namespace vintorra::devservice;

// Exits with 2 for a bad port, 1 when the port cannot be opened, and otherwise with the result of
// the event loop.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vintorra_devservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("In-memory stand-in of the service for local runs of the client."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 18480)."),
                                        QStringLiteral("port"), QStringLiteral("18480"));
    parser.addOption(portOption);
    const QCommandLineOption sfuOption(QStringLiteral("sfu-dir"),
                                       QStringLiteral("The SFU build for voice (scripts/build-sfu; default: the build's own)."),
                                       QStringLiteral("folder"));
    parser.addOption(sfuOption);
    const QCommandLineOption seedOption(QStringLiteral("seed-messages"),
                                       QStringLiteral("Messages in the first channel of a demo space (default 3000)."),
                                       QStringLiteral("count"));
    parser.addOption(seedOption);
    const QCommandLineOption membersOption(QStringLiteral("seed-members"),
                                           QStringLiteral("Members of the largest demo space (default 1400)."),
                                           QStringLiteral("count"));
    parser.addOption(membersOption);
    // For --help or an unknown option this call prints its text and ends the program, so nothing
    // below runs.
    parser.process(app);

    bool ok = false;
    // These options travel as environment variables, set here before the service exists;
    // SfuDriver::defaultSfuDir reads the first. An option that is not given leaves a variable
    // inherited from the shell in force. The counts are passed on as text, without a check here.
    if (parser.isSet(sfuOption)) qputenv("VINTORRA_SFU_DIR", parser.value(sfuOption).toLocal8Bit());
    if (parser.isSet(seedOption)) qputenv("VINTORRA_DEVSERVICE_SEED_MESSAGES", parser.value(seedOption).toLocal8Bit());
    if (parser.isSet(membersOption)) qputenv("VINTORRA_DEVSERVICE_SEED_MEMBERS", parser.value(membersOption).toLocal8Bit());
    const uint port = parser.value(portOption).toUInt(&ok);
    // "abc" and "-1" fail to parse; 70000 parses but is out of range. Port 0 would let the system
    // pick a port, so it is refused too. The upper bound keeps the cast to quint16 below lossless.
    if (!ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "vintorra_devservice: bad port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    // Declared before the service that is given it, so it is destroyed after the service.
    SystemClock clock;
    DevService service(clock);
    if (!service.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
        std::fprintf(stderr, "vintorra_devservice: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    service.say(QStringLiteral("Devservice listening on %1 (HTTP on %2)")
                    .arg(service.wsUrl().toString(), service.httpUrl(QStringLiteral("/")).toString()));
    // Comes after a successful listen, so a port already in use ends the run before this seeding.
    service.seedDemoUser();
    return app.exec();
}
